"""One demo run: the program in the end-to-end sandbox with a rule set's generated assets and
the demo's player, its events played from the rule set's script, a record of what the program
did with each printed as it happens, screenshots at the script's moments and a contact sheet
of them."""

import os
import queue
import re
import shutil
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
import harness  # noqa: E402

from demolib import assets, player, x11  # noqa: E402

PLAYER = os.path.join(HERE, "player.py")
# The layer of the program's window among the players' layers: SDL's video driver for the
# cabinet's board puts its window at layer 10000 unless told otherwise, so players of lower
# layers run under the scene and those of higher layers in front of it.
SCENE_LAYER = 10000
ASSET_ROOT = "/boot/assets/"
POLL_S = 0.05
# A run of single-lamp commands (a chase, a mode's look) is printed as one line per this long.
LAMP_GROUP_S = 1.0
WINDOW_WAIT_S = 4.0
# A player's window shows whole frames this long after its start.
PLAYER_SETTLE_S = 1.2
COMPOSITOR_WAIT_S = 10.0
READY_TIMEOUT_S = 30.0
SHEET_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
LIGHT_FRAME = 6
LIGHT_START = 0xFE
BOARD_LAMP_COLOUR = "0x20"
AUX_PATTERN_ON, AUX_PATTERN_OFF, AUX_MOTOR = 2, 3, 4
ALL_LAMPS_LAST = 23


# What every rule set's video bookkeeping prints, as the record tells it.
VIDEO_LINES = [
    (re.compile(r"^\[\d+\] Video done playing\.\.\. end of routine$"),
     "video   the main video ended by itself"),
    (re.compile(r"^Interjected video done playing\.\.\. end of routine$"),
     "video   the interjected clip ended by itself"),
    (re.compile(r"^\[\d+\] KILLING VIDEO NOW (\d+)$"),
     "video   the replaced player (pid %s) is killed"),
]


# What the demo runs beside the sandbox's tools.
TOOLS = ["ffplay", "xcompmgr", "montage", "convert"]


class DemoError(Exception):
    """A demo that cannot go on; the text says why."""


# ---------------------------------------------------------------- the display


class Screen:
    """The display the run uses, made ready for a scene drawn over the videos: on the demo's
    own Xvfb a compositing manager (xcompmgr) over a black root window; on the caller's display
    whatever compositing it has. Without compositing the videos stay in front of the program's
    window, as on a screen where the player draws over everything."""

    def __init__(self, display):
        self.display = display
        self.compositor = None
        self.visual = None
        try:
            self._prepare()
        except OSError as e:
            self.close()
            raise DemoError("%s (without DISPLAY the demo runs on Xvfb)" % e)

    def _prepare(self):
        display = self.display
        if display.proc is not None:
            with x11.Connection(display.name) as conn:
                conn.black_root()
            self.compositor = subprocess.Popen(
                ["xcompmgr"], env=display.env(), stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + COMPOSITOR_WAIT_S
            while not self._compositing():
                if self.compositor.poll() is not None or time.monotonic() > deadline:
                    self.close()
                    raise DemoError("the compositing manager (xcompmgr) did not start")
                time.sleep(0.05)
        if self._compositing():
            with x11.Connection(display.name) as conn:
                self.visual = conn.alpha_visual()

    def _compositing(self):
        with x11.Connection(self.display.name) as conn:
            return conn.compositing()

    @property
    def scene_layer(self):
        """The player layer the program's window stands at, or None when it cannot show what
        lies under it."""
        return SCENE_LAYER if self.visual is not None else None

    def program_env(self):
        """What the program and the player are given to stack the scene among the videos."""
        if self.scene_layer is None:
            return {}
        return {"SDL_VIDEO_X11_WINDOW_VISUALID": "0x%x" % self.visual,
                "PD_DEMO_SCENE_LAYER": str(self.scene_layer)}

    def close(self):
        if self.compositor and self.compositor.poll() is None:
            self.compositor.terminate()
            self.compositor.wait(10)
        self.compositor = None


# ---------------------------------------------------------------- decoding for the record


def player_options(run):
    """The options of a recorded player start, as the demo's player takes them."""
    return player.parse(run["argv"][1:])


def video_line(run, main_layer, scene_layer=None):
    """A player start as the record shows it."""
    options = player_options(run)
    path = options["file"]
    if path.startswith(ASSET_ROOT):
        path = path[len(ASSET_ROOT):]
    layer, window = options["layer"], options["win"]
    if window is not None:
        kind = "main, looping" if options["loop"] else "main, once"
        where = "window %s" % window
    else:
        kind = "interjected"
        where = "whole screen"
    line = "video   %s: %s (%s, layer %s)" % (kind, path or "(no file)", where, layer)
    if window is None and main_layer is not None and layer is not None and layer < main_layer:
        line += ", under the main video (layer %d)" % main_layer
    if scene_layer is not None and layer is not None and layer > scene_layer:
        line += ", in front of the scene (layer %d)" % scene_layer
    return line


def light_line(frame):
    """A six-byte frame of the light controller as the record shows it."""
    hexed = " ".join("%02X" % b for b in frame)
    if frame[0] != LIGHT_START:
        return "light   %s (not a frame)" % hexed
    command, r, g, b, units = frame[1:6]
    if command == 0:
        return "light   %s  lights off" % hexed
    return "light   %s  effect %d, colour (%d,%d,%d), %d x 1.1 s" % (hexed, command, r, g, b,
                                                                    units)


class LampRecord:
    """Lamp and motor commands from the simulated board's events: commands for all lamps and
    motor moves one line each, runs of single-lamp commands one line per LAMP_GROUP_S."""

    def __init__(self):
        self.group = []  # (time, lamp, what)
        self.group_start = None

    @staticmethod
    def decode(event):
        """(lamp, last lamp, text) of a lamp or motor command event, or None."""
        if event["ev"] == "rx" and event.get("cmd") == BOARD_LAMP_COLOUR:
            p = bytes.fromhex(event["payload"])
            if len(p) >= 8:
                return p[1], p[7], "colour (%d,%d,%d) fade %d" % (p[2], p[3], p[4], p[5])
        if event["ev"] == "aux":
            p = bytes.fromhex(event["bytes"])
            if len(p) == 7 and p[0] in (AUX_PATTERN_ON, AUX_PATTERN_OFF):
                word = "pattern" if p[0] == AUX_PATTERN_ON else "pattern off"
                return p[1], p[6], "%s %02X%02X%02X%02X" % (word, p[2], p[3], p[4], p[5])
            if len(p) == 7 and p[0] == AUX_MOTOR:
                return None, None, "motor to %d" % p[1]
        return None

    def add(self, at, event):
        """Lines to print now for this event."""
        decoded = self.decode(event)
        if decoded is None:
            return []
        lamp, last, what = decoded
        if lamp is None:
            return self.flush() + [(at, "motor   " + what[len("motor "):])]
        if lamp == 0 and last == ALL_LAMPS_LAST:
            return self.flush() + [(at, "lamps   all: " + what)]
        if self.group_start is None:
            self.group_start = at
        self.group.append((at, lamp, what))
        return []

    def due(self, now):
        if self.group_start is not None and now - self.group_start >= LAMP_GROUP_S:
            return self.flush()
        return []

    def flush(self):
        if not self.group:
            return []
        lamps = sorted({lamp for _at, lamp, _what in self.group})
        colours = []
        for _at, _lamp, what in self.group:
            shown = re.sub(r" fade \d+$", "", what)
            if shown not in colours:
                colours.append(shown)
        more = " ..." if len(colours) > 4 else ""
        span = "lamp %d" % lamps[0] if len(lamps) == 1 else "lamps %d-%d" % (lamps[0], lamps[-1])
        count = "1 single-lamp command" if len(self.group) == 1 else \
            "%d single-lamp commands" % len(self.group)
        line = "lamps   %s on %s: %s%s" % (count, span, ", ".join(colours[:4]), more)
        at = self.group[-1][0]
        self.group, self.group_start = [], None
        return [(at, line)]


class LightReader:
    """Reads the light controller's frames on a thread as the program writes them."""

    def __init__(self, box):
        self.box = box
        self.frames = queue.Queue()
        self.stopping = False
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        pending = b""
        while not self.stopping:
            try:
                got = self.box.read_light(LIGHT_FRAME - len(pending), timeout=0.2)
            except (OSError, ValueError):
                return
            pending += got
            while pending and pending[0] != LIGHT_START:  # out of step: find the next start
                self.frames.put((time.monotonic(), pending[:1]))
                pending = pending[1:]
            if len(pending) >= LIGHT_FRAME:
                self.frames.put((time.monotonic(), pending[:LIGHT_FRAME]))
                pending = pending[LIGHT_FRAME:]

    def take(self):
        out = []
        while True:
            try:
                out.append(self.frames.get_nowait())
            except queue.Empty:
                return out

    def stop(self):
        self.stopping = True
        self.thread.join(2)


# ---------------------------------------------------------------- the run


class Record:
    """Prints what happened, in time order, with the seconds since the script began."""

    def __init__(self, box, ruleset, out=sys.stdout, scene_layer=None):
        self.box, self.out = box, out
        self.scene_layer = scene_layer
        self.t0 = None
        self.lines_seen = 0
        self.errors_seen = 0
        self.runs_seen = 0
        self.events_seen = 0
        self.main_layer = None
        self.pattern = re.compile(ruleset.LOG_LINES)
        self.lamps = LampRecord()
        self.light = LightReader(box) if ruleset.SANDBOX.get("light") else None
        self.runs = []
        self.last_stamp = 0.0

    def say(self, text, at=None):
        # Sources are read with different delays: the stamps never go back.
        at = max(time.monotonic() if at is None else at, self.last_stamp)
        self.last_stamp = at
        stamp = "%7.2f" % (at - self.t0) if self.t0 is not None else "       "
        self.out.write("%s  %s\n" % (stamp, text))
        self.out.flush()

    def poll(self):
        """Prints everything new since the last poll."""
        items = []
        timed = self.box.stdout_timed()
        for at, line in timed[self.lines_seen:]:
            if self.pattern.search(line):
                items.append((at, line))
            for regex, text in VIDEO_LINES:
                m = regex.search(line)
                if m:
                    items.append((at, text % m.groups() if m.groups() else text))
        self.lines_seen = len(timed)
        errors = self.box.stderr_lines()
        now = time.monotonic()
        for line in errors[self.errors_seen:]:
            items.append((now, "stderr  " + line))
        self.errors_seen = len(errors)
        runs = self.box.player_runs()
        for run in runs[self.runs_seen:]:
            self.runs.append(run)
            items.append((run["t"], run))
        self.runs_seen = len(runs)
        if self.box.board:
            events = self.box.board.events()
            for event in events[self.events_seen:]:
                items.extend(self.lamps.add(event["mono"], event))
            self.events_seen = len(events)
        items.extend(self.lamps.due(now))
        if self.light:
            for at, frame in self.light.take():
                items.append((at, light_line(frame)))
        for at, item in sorted(items, key=lambda i: i[0]):
            if isinstance(item, dict):
                self.say(video_line(item, self.main_layer, self.scene_layer), at)
                options = player_options(item)
                if options["win"] is not None and options["layer"] is not None:
                    self.main_layer = options["layer"]
            else:
                self.say(item, at)

    def finish(self):
        for at, line in self.lamps.flush():
            self.say(line, at)
        if self.light:
            self.light.stop()
            for at, frame in self.light.take():
                self.say(light_line(frame), at)


def _alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def wait_for_windows(box, runs):
    """Waits a little for the window of every player that still runs and for its first
    frames, so that a screenshot shows the clips the program has started."""
    deadline = time.monotonic() + WINDOW_WAIT_S
    env = box.ctx.display.env()
    for run in runs:
        while _alive(run["pid"]):
            found = player.visible_windows(player.PLAYER_WINDOW % run["pid"], env)
            if time.monotonic() > deadline:
                break
            if found:
                time.sleep(max(0.0, min(deadline, run["t"] + PLAYER_SETTLE_S) - time.monotonic()))
                break
            time.sleep(0.05)


def focus_program(box):
    """Keys go to the program's window, whatever lies above it."""
    env = box.ctx.display.env()
    for wid in player.visible_windows(player.PROGRAM_WINDOW, env):
        subprocess.run(["xdotool", "windowfocus", wid], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def wait_ready(box, ruleset):
    kind, value = ruleset.READY
    if kind == "watches":
        box.board.wait_events(value, READY_TIMEOUT_S, "rx", cmd="0x13")
    elif kind == "stdout":
        box.wait_stdout(value, READY_TIMEOUT_S)
    # Lines that say the rule set is not the one asked for end the demo here.
    for line in box.stderr_lines():
        if line.startswith("No rule set "):
            raise DemoError(line)


def contact_sheet(shots, path, title):
    """One picture of the screenshots with their captions (ImageMagick's montage)."""
    command = ["montage", "-font", SHEET_FONT, "-pointsize", "15", "-background", "#202020",
               "-fill", "#f0f0f0"]
    for shot in shots:
        command += ["-label", shot["label"], shot["path"]]
    command += ["-tile", "2x", "-geometry", "683x384+10+10", "-title", title, path]
    subprocess.run(command, check=True, stdin=subprocess.DEVNULL)


def _wrap(text, width=88):
    words, lines, line = text.split(), [], ""
    for word in words:
        if line and len(line) + 1 + len(word) > width:
            lines.append(line)
            line = word
        else:
            line = (line + " " + word).strip()
    return "\n".join(lines + [line])


def _play(box, ruleset, record, shots_dir, on_ready):
    """Starts the program, plays the script and ends the program with Escape; returns the
    exit code and the screenshots."""
    box.start_to_loop(READY_TIMEOUT_S)
    wait_ready(box, ruleset)
    if on_ready:
        on_ready(box)
    record.t0 = time.monotonic()
    record.say("the program is ready; the script begins")
    shots = []
    for step in ruleset.SCRIPT:
        at, kind = step[0], step[1]
        while time.monotonic() < record.t0 + at:
            record.poll()
            time.sleep(min(POLL_S, max(0.0, record.t0 + at - time.monotonic())))
        record.poll()
        if kind == "hit":
            checksum, name = step[2], step[3]
            record.say('>> board hit "%s" (0x%08X)' % (name, checksum))
            box.board.send("hit %08X" % checksum)
        elif kind == "sound":
            data, name = step[2], step[3]
            record.say(">> sound bus %s: %s" % (" ".join("%02X" % b for b in data), name))
            box.bus(*data)
        elif kind == "shot":
            wait_for_windows(box, record.runs)
            path = os.path.join(shots_dir, "shot-%d.png" % (len(shots) + 1))
            box.save_screenshot(path)
            label = "%d  (+%.1f s)  %s" % (len(shots) + 1, time.monotonic() - record.t0,
                                           step[2])
            shots.append({"path": path, "label": _wrap(label)})
            record.say("screenshot %d: %s" % (len(shots), step[2]))
        elif kind == "end":
            break
    record.poll()
    focus_program(box)
    record.say(">> Escape")
    box.key("Escape")
    code = box.wait_exit(15)
    record.poll()
    record.finish()
    return code, shots


def run(ctx, ruleset, build_dir, on_ready=None, out=sys.stdout, out_dir=None):
    """Runs the rule set's demo on the context's display. Returns (exit code, contact sheet
    path, record). The screenshots go to OUT/demo/NAME/ and the contact sheet is
    OUT/demo-NAME.png, OUT being out_dir or else the build folder, which also keeps the
    generated assets. on_ready(box), when given, runs once the program is ready, before the
    script."""
    out_dir = os.path.abspath(out_dir or build_dir)
    shots_dir = os.path.join(out_dir, "demo", ruleset.NAME)
    shutil.rmtree(shots_dir, ignore_errors=True)
    os.makedirs(shots_dir)
    sheet = os.path.join(out_dir, "demo-%s.png" % ruleset.NAME)
    out.write("Generating the %s assets (kept in %s) ...\n"
              % (ruleset.TITLE, os.path.join(os.path.abspath(build_dir), "demo-assets")))
    out.flush()
    root = assets.build(build_dir, ruleset)
    screen = Screen(ctx.display)
    if screen.scene_layer is None:
        out.write("No compositing manager on %s: the videos are drawn over the program's "
                  "window, so the scene shows only outside them (without DISPLAY the demo "
                  "runs on Xvfb with one).\n" % ctx.display.name)
    try:
        with ctx.sandbox(config=ruleset.CONFIG, assets=root, player_program=PLAYER,
                         player="sleep", env=screen.program_env(), **ruleset.SANDBOX) as box:
            for name, text in getattr(ruleset, "WORK_FILES", {}).items():
                with open(os.path.join(box.work_dir, name), "w") as f:
                    f.write(text)
            record = Record(box, ruleset, out, screen.scene_layer)
            try:
                code, shots = _play(box, ruleset, record, shots_dir, on_ready)
            except Exception:
                out.write(box.report() + "\n")
                raise
    finally:
        screen.close()
    contact_sheet(shots, sheet, "%s demo: pinball-display with rule set %s" % (
        ruleset.TITLE, ruleset.NAME))
    main = sum(1 for r in record.runs if player_options(r)["win"] is not None)
    out.write("The program ended with exit code %d; %d players started (%d main, %d "
              "interjected); %d screenshots in %s\n" % (code, len(record.runs), main,
                                                       len(record.runs) - main, len(shots),
                                                       shots_dir))
    out.write("Contact sheet: %s\n" % sheet)
    out.flush()
    return code, sheet, record
