#!/usr/bin/python3
"""The demo's video player: it stands at the player's path in the sandbox, takes the options
the program passes and plays the clip with ffplay.

    omxplayer [--loop] [-n N] [--no-osd] [--fps N] [--win X,Y,W,H] [--aspect-mode M]
              [--orientation DEG] [--threshold N] [--video_fifo N] [--layer N] FILE

* Every start first appends the line the end-to-end tests' recording stand-in writes
  (tests/tools/PlayerStandIn.cpp) to $PD_PLAYER_LOG, in one write:
  {"t":<CLOCK_MONOTONIC seconds>,"pid":<pid>,"argv":[...],"fds":[...]}
* Then the process becomes ffplay (same process id, so the program's kill ends the clip): a
  borderless window at the window option's place and size (the whole screen without one),
  the picture stretched to it and turned by the orientation, looping with --loop and ending
  by itself at the clip's end without.
* A helper process waits for the new window and stacks the players' windows by layer (a
  higher layer in front; equal layers by start time). With $PD_DEMO_SCENE_LAYER set (to the
  layer of the program's window, "Pinball Display"), the program's window takes its place
  among them: under a compositing manager its transparent parts show the players of lower
  layers, and those of higher layers lie in front of it. Without it the players lie in front
  of the program's window.
"""

import fcntl
import json
import os
import re
import subprocess
import sys
import time

# Options that take a value; the rest are flags, and the last other word is the file.
VALUED = {"-n", "--fps", "--win", "--aspect-mode", "--orientation", "--threshold",
          "--video_fifo", "--layer"}
TURNS = {"90": "transpose=clock", "180": "hflip,vflip", "270": "transpose=cclock"}
TITLE = "omxplayer %d layer %d start %.6f %s"
TITLE_PATTERN = re.compile(r"^omxplayer (\d+) layer (-?\d+) start ([0-9.]+) ")
# Window name patterns: one player's window (by its pid), the program's window.
PLAYER_WINDOW = "^omxplayer %d "
PROGRAM_WINDOW = "^Pinball Display$"
FALLBACK_SCREEN = (1366, 768)
WINDOW_WAIT_S = 15
# Taken out of ffplay's environment: the program's own visual and preloads.
NOT_FOR_FFPLAY = ("SDL_VIDEO_X11_WINDOW_VISUALID", "LD_PRELOAD")


def open_descriptors():
    names = os.listdir("/proc/self/fd")
    fds = []
    for name in names:
        fd = int(name)
        try:
            os.fstat(fd)  # the listing's own descriptor is closed by now
        except OSError:
            continue
        fds.append(fd)
    return sorted(fds)


def record(argv, ns, fds):
    log = os.environ.get("PD_PLAYER_LOG")
    if not log:
        return
    compact = (",", ":")
    line = '{"t":%d.%09d,"pid":%d,"argv":%s,"fds":%s}\n' % (
        ns // 1000000000, ns % 1000000000, os.getpid(), json.dumps(argv, separators=compact),
        json.dumps(fds, separators=compact))
    fd = os.open(log, os.O_WRONLY | os.O_APPEND | os.O_CREAT | os.O_CLOEXEC, 0o644)
    try:
        os.write(fd, line.encode("utf-8", "surrogateescape"))
    finally:
        os.close(fd)


def parse(args):
    """The options the player takes from its arguments (without the program name); the layer
    is None without a number."""
    options = {"loop": False, "win": None, "orientation": "0", "layer": None, "file": ""}
    i = 0
    while i < len(args):
        word = args[i]
        if word in VALUED and i + 1 < len(args):
            value = args[i + 1]
            i += 2
            if word == "--win":
                options["win"] = value
            elif word == "--orientation":
                options["orientation"] = value
            elif word == "--layer":
                try:
                    options["layer"] = int(value)
                except ValueError:
                    pass
            continue
        if word == "--loop":
            options["loop"] = True
        elif not word.startswith("-"):
            options["file"] = word
        i += 1
    return options


def xdotool(*args, env=None):
    try:
        return subprocess.run(["xdotool"] + list(args), capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, timeout=10, env=env).stdout
    except (OSError, subprocess.TimeoutExpired):
        return ""


def visible_windows(pattern, env=None):
    """Ids of the visible windows whose names match the pattern."""
    return xdotool("search", "--onlyvisible", "--name", pattern, env=env).split()


def screen_size():
    words = xdotool("getdisplaygeometry").split()
    if len(words) == 2 and all(w.isdigit() for w in words):
        return int(words[0]), int(words[1])
    return FALLBACK_SCREEN


def window_rect(win):
    """x, y, w, h of the window option; None when it holds no four numbers."""
    numbers = re.split(r"[,\s]+", (win or "").strip())
    try:
        x, y, w, h = (int(float(n)) for n in numbers)
    except ValueError:
        return None
    if w <= 0 or h <= 0:
        return None
    return x, y, w, h


def ffplay_command(options, title):
    rect = window_rect(options["win"])
    if rect is None:
        width, height = screen_size()
        rect = (0, 0, width, height)
    x, y, w, h = rect
    filters = [TURNS[options["orientation"]]] if options["orientation"] in TURNS else []
    filters.append("scale=%d:%d,setsar=1" % (w, h))
    command = ["ffplay", "-hide_banner", "-loglevel", "error", "-nostats", "-an", "-sn",
               "-noborder", "-left", str(x), "-top", str(y), "-x", str(w), "-y", str(h),
               "-window_title", title, "-vf", ",".join(filters)]
    command += ["-loop", "0"] if options["loop"] else ["-autoexit"]
    return command + ["--", options["file"]]


def player_windows():
    """(layer, start, window id) of every player window on the screen."""
    found = []
    for wid in visible_windows("^omxplayer "):
        m = TITLE_PATTERN.match(xdotool("getwindowname", wid).strip())
        if m:
            found.append((int(m.group(2)), float(m.group(3)), int(wid)))
    return sorted(found)


def restack(pid):
    """Waits for this player's window, then puts every player window in layer order."""
    deadline = time.monotonic() + WINDOW_WAIT_S
    while not visible_windows(PLAYER_WINDOW % pid):
        if time.monotonic() > deadline:
            return
        time.sleep(0.05)
    lock_path = "/tmp/pd-demo-stack-%s.lock" % re.sub(r"[^0-9A-Za-z.]", "_",
                                                    os.environ.get("DISPLAY", ""))
    with open(lock_path, "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        stack = player_windows()
        try:
            scene_layer = int(os.environ["PD_DEMO_SCENE_LAYER"])
        except (KeyError, ValueError):
            scene_layer = None
        if scene_layer is not None:
            # Before the players of its layer, which came later.
            stack += [(scene_layer, float("-inf"), int(wid))
                      for wid in visible_windows(PROGRAM_WINDOW)]
        raises = []
        for _layer, _start, wid in sorted(stack):
            raises += ["windowraise", str(wid)]
        if raises:
            xdotool(*raises)


def start_stacker(pid):
    """Stacks the windows from a grandchild, which the program never sees as its child; it
    ends once the new window is stacked or the wait for it is over."""
    child = os.fork()
    if child == 0:
        try:
            if os.fork() == 0:
                null = os.open("/dev/null", os.O_RDWR)
                for fd in (0, 1, 2):
                    os.dup2(null, fd)
                restack(pid)
        finally:
            os._exit(0)
    os.waitpid(child, 0)


def main(argv):
    ns = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
    record(argv, ns, open_descriptors())
    options = parse(argv[1:])
    pid = os.getpid()
    title = TITLE % (pid, options["layer"] or 0, ns / 1e9, os.path.basename(options["file"]))
    command = ffplay_command(options, title)
    start_stacker(pid)
    env = {k: v for k, v in os.environ.items() if k not in NOT_FOR_FFPLAY}
    try:
        os.execvpe(command[0], command, env)
    except OSError as e:
        sys.stderr.write("demo player: cannot start ffplay: %s\n" % e)
        os._exit(127)


if __name__ == "__main__":
    main(sys.argv)
