"""End-to-end harness: runs the shipped pinball-display binary as it ships.

Each run happens inside a private mount namespace (``unshare --mount``, as root) where:

* "/boot" is a fixture folder holding the scenario's "DisplayConfig.txt" (or none) and an
  asset tree generated at test time (DejaVu Sans copied as "russo_one.ttf", a PNG at every
  image path the TRON boot scene loads, a background "background.png", one short clip made
  with ffmpeg in every video folder; the TRON images and folders are those of
  tron_fixtures.py, which the unit tests' TRON rig builds its tree from as well, the TZ
  rule set's images, folders and clips those of tz_fixtures.py, and the CFTBL scene's PNG and
  JPEG images and its folders those of cftbl_fixtures.py);
* "/dev" is a private folder with null, zero, random, urandom, shm, the fd links and, when the
  scenario wants them, pseudo-terminals bound over "/dev/ttyAMA0", "/dev/korvantelaux" and
  "/dev/ttyUSB0";
* "/usr/bin/omxplayer" is the recording stand-in of the unit tests too
  (tests/tools/PlayerStandIn.cpp): every start appends one JSON line with its start time, pid,
  argument vector and open descriptors to a log; it exits at once, sleeps a number of seconds,
  or sleeps until killed, as the scenario sets (``Sandbox.set_player``);
* the window opens on Xvfb (one per test process, on a free display found with -displayfd),
  keys go in through xdotool and screenshots come out through ImageMagick's ``import``.

Standard input is "/dev/null"; standard output and error are captured line by line.

Writing a scenario script ``tests/e2e/test_<topic>.py``::

    import harness

    def scenario_boot_lines(ctx):
        with ctx.sandbox(config="width=0\\nheight=0\\n") as box:
            box.start()
            box.wait_stdout("Entering run loop")
            harness.check(box.stdout_index("Detected game TRON") < box.stdout_index(
                "Entering run loop"), "order of start-up lines")

    if __name__ == "__main__":
        harness.main([scenario_boot_lines])

``harness.main`` parses ``--binary`` and ``--build-dir`` (what ctest passes), skips the whole
script with exit code 77 and one line when it cannot run (not root, no ``unshare``, a missing
tool), runs every scenario, prints PASS/FAIL per scenario with the tail of the program's output
on failure, and exits 0 only when all passed. A scenario fails by raising (``harness.check``,
``assert`` or any exception).

API of ``Sandbox`` (made by ``ctx.sandbox(...)``; a context manager that kills the program and
its children and removes the fixture at the end):

* constructor options: ``config`` (text of DisplayConfig.txt, or None for no file), ``board``
  (True: the simulated board over /dev/ttyAMA0; a list of simboard.py options such as
  ["--no-handshake-reply"] for one that behaves so; False: no board device at all), ``aux``
  (the auxiliary device over /dev/korvantelaux: the simulated board's when there is one, else a
  plain pseudo-terminal; False: none), ``player`` ("exit", "sleep" or seconds as a number),
  ``env`` (extra environment for the program), ``preload`` (libraries preloaded into the
  program only), ``empty_folders`` (asset folders, such as
  "Modes/Gameplay", that look empty in this run), ``empty_files`` (asset files, such as
  "russo_one.ttf", that are empty in this run), ``light`` (True: a plain pseudo-terminal over
  "/dev/ttyUSB0", the expansion light controller; False, the default: no such device),
  ``assets`` (another asset tree to bind over "/boot/assets" in place of the generated one),
  ``player_program`` (another program to stand at "/usr/bin/omxplayer" in place of the
  recording stand-in);
* ``start()``; ``start_to_loop()`` (start and wait for "Entering run loop"); ``pid``; ``signal(signum)``; ``wait_exit(timeout)`` returns the exit code
  (negative: killed by that signal); ``returncode``;
* ``wait_stdout(pattern, timeout, start=0)`` / ``wait_stderr(...)``: waits for a line that
  matches the regular expression (``re.search``) at or after line index ``start`` and returns
  the ``re.Match``; ``wait_stdout_count(pattern, count, timeout, start=0)`` /
  ``wait_stderr_count(...)``; ``stdout_lines()`` /
  ``stderr_lines()``; ``stdout_timed()`` (pairs of read time and line); ``stdout_index(pattern)``;
  ``stdout_bytes()`` (raw, for the auxiliary echo);
* board: ``board`` is the ``SimBoard``: ``send(*commands)`` (simboard.py commands such as
  "hit 789E027F"), ``events(ev, **fields)``, ``wait_events(count, timeout, ev, **fields)``
  (each event is simboard's JSON object plus "mono", the time.monotonic() it was read),
  ``received(cmd)`` (payloads of the good frames with that command byte, in order);
* auxiliary device: ``write_aux(data)``; ``read_aux(n, timeout)`` when there is no board
  (with the board, its "aux" events carry what the program wrote);
* light controller: ``read_light(n, timeout)`` (what the program wrote, up to n bytes by the
  deadline), ``write_light(data)`` (bytes the device sends, which the program never reads);
* player: ``player_runs()`` (list of dicts with "t" (time.monotonic() scale), "pid", "argv",
  "fds");
  ``wait_player_runs(n, timeout)``; ``set_player(mode)``;
* input and output: ``key(name)``, ``key_down(name)``, ``key_up(name)`` (xdotool key names),
  ``xdotool(*args)`` for anything else;
  ``screenshot()`` returns an ``Image`` with ``width``, ``height``, ``pixel(x, y)`` -> (r, g, b);
* ``work_dir`` (the program's working directory, where "dmdframe.bin" lands), ``boot_dir``.

The sound bus (the GPIO stand-in, tests/tools/GpioStandIn.cpp, a library preloaded into the
program that answers libgpiod's calls for a simulated "/dev/gpiochip0"):

* ``Sandbox`` options: ``game`` and ``sound_bus_strobe`` add "game=..." and
  "sound_bus_strobe=N" lines to the configuration (making one when ``config`` is None);
  ``sound_bus`` (a list of bytes, or script tokens such as "+500" that hold the next byte back
  500 ms) preloads the stand-in, which plays them once the program asks for the strobe line's
  rising edges: for each byte the data lines take its bits, then the strobe line
  (``sound_bus_strobe``; the stand-in does not read one written into ``config`` text) rises;
  ``sound_bus_pace`` is the least time between two edges in ms (default 2). The stand-in waits
  for its reader: a byte goes on the lines only after the one before was read, so none is lost
  to a slow reader.
* ``bus(*bytes)`` feeds further bytes while the program runs; ``gpio_log()`` is the stand-in's
  log, one line per call it answered: "load <program>" when it was preloaded, "open <chip>",
  "request input|rising <offset> <consumer>" (or "... busy"), "read <n> <byte>" for the n-th
  edge read, "release <offset>", "close"; ``wait_gpio_log(pattern, count, timeout)`` waits
  for count lines that match and returns them.
* ``ctx.tool(name, args=(), sound_bus=None, sound_bus_pace=2, sound_bus_strobe=None,
  preload_stand_in=False, env=None)`` runs a helper program of the build (tests/tools) outside
  the sandbox, with the stand-in preloaded when ``sound_bus`` is a list (``preload_stand_in``:
  preloaded without a script, so that every call goes to the real library); a context manager
  with ``send(*lines)`` (to its standard input), ``end_input()``, ``bus(*bytes)``,
  ``gpio_log()``, ``wait_gpio_log(...)``, ``wait_stdout(pattern, timeout, start=0)``,
  ``wait_stderr(...)``, ``wait_stdout_count(...)``, ``wait_stderr_count(...)``,
  ``stdout_lines()``, ``stderr_lines()``, ``wait_exit(timeout)``.
* ``harness.wait_until(what, fetch, timeout=10, step=0.02)`` calls fetch() until it returns
  something other than None and returns it; past the deadline it fails with ``what`` (a text,
  or a function giving one, to tell what was seen).
* A scenario that cannot run yet raises ``harness.Skip(reason)``: it prints "SKIP" with the
  reason and does not fail the script.
"""

import argparse
import json
import os
import re
import select
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import tty
import zlib

import cftbl_fixtures
import tron_fixtures
import tz_fixtures

SKIP = 77
SCREEN = (1366, 768)
ASSET_VERSION = "3"

# The background: left half BG_LEFT, right half BG_RIGHT.
BACKGROUND = "background.png"
BG_LEFT = (20, 90, 160)
BG_RIGHT = (160, 140, 20)
DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
TOOLS = ["unshare", "mount", "Xvfb", "xdotool", "import", "ffmpeg"]


class ScenarioFailure(AssertionError):
    pass


class Skip(Exception):
    """Raised by a scenario that cannot run in this build; the text says why."""


def check(condition, message):
    """Fails the scenario with the message unless the condition holds."""
    if not condition:
        raise ScenarioFailure(message)


# ---------------------------------------------------------------- fixtures


def write_png(path, width, height, pixel):
    """Writes an RGB PNG; pixel(x, y) gives each (r, g, b)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                + chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))


def solid(colour):
    return lambda x, y: colour


def make_assets(build_dir):
    """The generated asset tree, made once per build folder and shared by every run."""
    root = os.path.join(build_dir, "e2e-assets", "v" + ASSET_VERSION)
    if os.path.isdir(root):
        return root
    os.makedirs(os.path.dirname(root), exist_ok=True)
    staging = tempfile.mkdtemp(prefix="assets-", dir=os.path.dirname(root))
    os.chmod(staging, 0o755)
    shutil.copyfile(DEJAVU, os.path.join(staging, "russo_one.ttf"))
    for rel, (width, height), colour in tron_fixtures.images() + tz_fixtures.images():
        write_png(os.path.join(staging, rel), width, height, solid(colour))
    half = SCREEN[0] // 2
    write_png(os.path.join(staging, BACKGROUND), SCREEN[0], SCREEN[1],
              lambda x, y: BG_LEFT if x < half else BG_RIGHT)
    clip = os.path.join(staging, tron_fixtures.CLIP_NAME)
    subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i",
                    "color=c=blue:s=64x36:d=0.5:r=30", "-c:v", "mpeg4", "-y", clip],
                   check=True, stdin=subprocess.DEVNULL)
    for folder in tron_fixtures.VIDEO_FOLDERS + tz_fixtures.VIDEO_FOLDERS:
        os.makedirs(os.path.join(staging, folder), exist_ok=True)
        shutil.copyfile(clip, os.path.join(staging, folder, tron_fixtures.CLIP_NAME))
    for rel in tz_fixtures.CLIPS:
        os.makedirs(os.path.dirname(os.path.join(staging, rel)), exist_ok=True)
        shutil.copyfile(clip, os.path.join(staging, rel))
    os.remove(clip)
    cftbl_fixtures.write(staging, write_png)
    try:
        os.rename(staging, root)
    except OSError:  # another run made it first
        shutil.rmtree(staging, ignore_errors=True)
    return root


def find_file(build_dir, name, executable=False):
    """The first file of that name below build_dir (only an executable one, if asked)."""
    for dirpath, _dirs, files in os.walk(build_dir):
        path = os.path.join(dirpath, name)
        if name in files and (not executable or os.access(path, os.X_OK)):
            return path
    raise FileNotFoundError("%s%s not built in %s"
                            % ("tool " if executable else "", name, build_dir))


def find_tool(build_dir, name):
    return find_file(build_dir, name, executable=True)


def wait_until(what, fetch, timeout=10, step=0.02):
    """Calls fetch() every step s until it returns something other than None, and returns that.
    Past the deadline it fails with what: a text, or a function that tells then what was seen."""
    deadline = time.monotonic() + timeout
    while True:
        got = fetch()
        if got is not None:
            return got
        if time.monotonic() > deadline:
            raise ScenarioFailure("%s within %.0f s" % (what() if callable(what) else what,
                                                        timeout))
        time.sleep(step)


# ---------------------------------------------------------------- X display


class Display:
    """One Xvfb server on a free display, or the display the caller already has."""

    def __init__(self, use_current=False):
        self.proc = None
        if use_current and os.environ.get("DISPLAY"):
            self.name = os.environ["DISPLAY"]
            return
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             "%dx%dx24" % SCREEN, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([read_end], [], [], 0.5)
            if ready:
                got = os.read(read_end, 16)
                if not got:
                    break
                number += got
        os.close(read_end)
        if not number.strip():
            self.close()
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number.decode().strip()

    def env(self):
        return dict(os.environ, DISPLAY=self.name)

    def close(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)


class Image:
    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])


def parse_ppm(blob):
    tokens, pos = [], 0
    while len(tokens) < 4:
        while blob[pos:pos + 1].isspace():
            pos += 1
        if blob[pos:pos + 1] == b"#":
            pos = blob.index(b"\n", pos)
            continue
        end = pos
        while not blob[end:end + 1].isspace():
            end += 1
        tokens.append(blob[pos:end])
        pos = end
    check(tokens[0] == b"P6" and tokens[3] == b"255", "screenshot is not an 8-bit PPM")
    width, height = int(tokens[1]), int(tokens[2])
    return Image(width, height, blob[pos + 1:pos + 1 + width * height * 3])


def near(got, want, tolerance=8):
    return all(abs(a - b) <= tolerance for a, b in zip(got, want))


# ---------------------------------------------------------------- the sandboxed run


class _Stream:
    """Collects one output stream of the program, line by line, on a thread."""

    def __init__(self, pipe):
        self.pipe = pipe
        self.raw = bytearray()
        self.lines = []
        self.stamps = []
        self.cond = threading.Condition()
        self.closed = False
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        pending = b""
        while True:
            chunk = os.read(self.pipe.fileno(), 65536)
            with self.cond:
                if not chunk:
                    if pending:
                        self.lines.append(pending.decode("utf-8", "replace"))
                    self.closed = True
                    self.cond.notify_all()
                    return
                self.raw.extend(chunk)
                pending += chunk
                *complete, pending = pending.split(b"\n")
                self.lines.extend(c.decode("utf-8", "replace") for c in complete)
                self.stamps.extend([time.monotonic()] * len(complete))
                self.cond.notify_all()

    def _until(self, find, timeout):
        """find(lines) each time lines come, until it returns something other than None (which
        is returned), the deadline passes or the stream ends (None)."""
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                got = find(self.lines)
                if got is not None:
                    return got
                left = deadline - time.monotonic()
                if left <= 0 or self.closed:
                    return None
                self.cond.wait(left)

    def wait(self, pattern, timeout, start):
        """The re.Match of the first line at or after index start that matches, or None."""
        regex = re.compile(pattern)

        def first(lines):
            for line in lines[start:]:
                m = regex.search(line)
                if m:
                    return m
            return None
        return self._until(first, timeout)

    def wait_count(self, pattern, count, timeout, start):
        """Every line at or after index start that matches, once there are count of them, or
        None."""
        regex = re.compile(pattern)

        def enough(lines):
            got = [line for line in lines[start:] if regex.search(line)]
            return got if len(got) >= count else None
        return self._until(enough, timeout)

    def snapshot(self):
        with self.cond:
            return list(self.lines)

    def timed(self):
        with self.cond:
            return list(zip(self.stamps, self.lines))


def _open_pty():
    master, slave = os.openpty()
    tty.setraw(master)
    return master, slave, os.ttyname(slave)


SIMBOARD = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "simboard.py")


class SimBoard:
    """The simulated controller board (tests/tools/simboard.py) as a child process: its
    pseudo-terminals, its JSON events and its command input."""

    def __init__(self, aux=True, options=()):
        argv = [sys.executable, SIMBOARD] + (["--aux"] if aux else []) + list(options)
        self.proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)
        self.board_path = self.aux_path = None
        self.events_seen = []
        self.cond = threading.Condition()
        while True:
            line = self.proc.stdout.readline().decode()
            if not line:
                raise RuntimeError("simulated board ended before it was ready")
            word, _, rest = line.strip().partition(" ")
            if word == "BOARD":
                self.board_path = rest
            elif word == "AUX":
                self.aux_path = rest
            elif word == "READY":
                break
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        for line in self.proc.stdout:
            try:
                event = json.loads(line)
            except ValueError:
                continue
            event["mono"] = time.monotonic()
            with self.cond:
                self.events_seen.append(event)
                self.cond.notify_all()

    def send(self, *commands):
        """Board commands (see simboard.py), e.g. send("hit 789E027F")."""
        self.proc.stdin.write("".join(c + "\n" for c in commands).encode())
        self.proc.stdin.flush()

    def events(self, ev=None, **fields):
        with self.cond:
            return [e for e in self.events_seen if (ev is None or e["ev"] == ev)
                    and all(e.get(k) == v for k, v in fields.items())]

    def wait_events(self, count, timeout=10, ev=None, **fields):
        """Waits until count events of that kind (and field values) were seen; returns them."""
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                got = [e for e in self.events_seen if (ev is None or e["ev"] == ev)
                       and all(e.get(k) == v for k, v in fields.items())]
                left = deadline - time.monotonic()
                if len(got) >= count or left <= 0:
                    break
                self.cond.wait(left)
        if len(got) < count:
            raise ScenarioFailure("%d board events %s %s expected, saw %d"
                                  % (count, ev, fields, len(got)))
        return got

    def received(self, cmd):
        """Payloads (bytes) of the good frames with this command byte the program sent."""
        return [bytes.fromhex(e["payload"]) for e in self.events("rx", cmd="0x%02x" % cmd)]

    def close(self):
        if self.proc.poll() is None:
            try:
                self.send("quit")
                self.proc.wait(2)
            except (OSError, subprocess.TimeoutExpired):
                self.proc.kill()
                self.proc.wait()
        self.thread.join(2)
        self.proc.stdin.close()
        self.proc.stdout.close()


GPIO_STAND_IN = "libGpioStandIn.so"
_asan_runtimes = {}


def asan_runtime(binary):
    """The AddressSanitizer runtime the binary links, or None: it must come first in
    LD_PRELOAD, before anything preloaded beside it."""
    if binary not in _asan_runtimes:
        listing = subprocess.run(["ldd", binary], capture_output=True, text=True,
                                 stdin=subprocess.DEVNULL).stdout
        found = None
        for line in listing.splitlines():
            name, _, where = line.strip().partition(" => ")
            if name.startswith("libasan.so"):
                found = where.split(" (")[0]
        _asan_runtimes[binary] = found
    return _asan_runtimes[binary]


def stand_in_preload(binary, stand_in):
    """The LD_PRELOAD value that puts the GPIO stand-in into this binary."""
    return " ".join(p for p in (asan_runtime(binary), stand_in) if p)


class GpioBus:
    """The GPIO stand-in's files for one run: the script it plays, the feed it tails while the
    program runs, and the log of the calls it answered."""

    def __init__(self, stand_in, folder, script=(), pace_ms=2, strobe=None):
        self.stand_in = stand_in
        self.pace_ms, self.strobe = pace_ms, strobe
        self.script_path = os.path.join(folder, "gpio-script")
        self.feed_path = os.path.join(folder, "gpio-feed")
        self.log_path = os.path.join(folder, "gpio-log")
        with open(self.script_path, "w") as f:
            f.write(self.tokens(script) + "\n")
        open(self.feed_path, "w").close()

    @staticmethod
    def tokens(items):
        out = []
        for item in items:
            if isinstance(item, int):
                if not 0 <= item <= 0xFF:
                    raise ValueError("not a bus byte: %r" % item)
                out.append("%02x" % item)
            else:
                out.append(str(item))
        return " ".join(out)

    def preload(self, binary):
        return stand_in_preload(binary, self.stand_in)

    def env(self):
        env = {"PD_GPIO_SCRIPT": self.script_path, "PD_GPIO_FEED": self.feed_path,
               "PD_GPIO_LOG": self.log_path, "PD_GPIO_PACE_MS": str(self.pace_ms)}
        if self.strobe is not None:
            env["PD_GPIO_STROBE"] = str(self.strobe)
        return env

    def feed(self, *items):
        """Bytes (or script tokens) the bus carries after those already given."""
        with open(self.feed_path, "a") as f:
            f.write(self.tokens(items) + "\n")

    def log(self):
        try:
            with open(self.log_path) as f:
                return [line.rstrip("\n") for line in f]
        except FileNotFoundError:
            return []

    def wait_log(self, pattern, count=1, timeout=10):
        regex = re.compile(pattern)
        deadline = time.monotonic() + timeout
        while True:
            got = [line for line in self.log() if regex.search(line)]
            if len(got) >= count:
                return got
            if time.monotonic() > deadline:
                raise ScenarioFailure("%d GPIO stand-in log lines matching %r expected, saw %d"
                                      % (count, pattern, len(got)))
            time.sleep(0.02)


class _Outputs:
    """The waits on a process's output lines and its sound bus, for a run whose stdout and stderr
    are _Streams and whose gpio is a GpioBus or None."""

    def _wait(self, stream, what, pattern, timeout, start):
        m = stream.wait(pattern, timeout, start)
        if m is None:
            raise ScenarioFailure("no %s line matching %r within %.1f s" % (what, pattern, timeout))
        return m

    def wait_stdout(self, pattern, timeout=10, start=0):
        return self._wait(self.stdout, "stdout", pattern, timeout, start)

    def wait_stderr(self, pattern, timeout=10, start=0):
        return self._wait(self.stderr, "stderr", pattern, timeout, start)

    def _wait_count(self, stream, what, pattern, count, timeout, start):
        got = stream.wait_count(pattern, count, timeout, start)
        if got is None:
            regex = re.compile(pattern)
            seen = len([l for l in stream.snapshot()[start:] if regex.search(l)])
            raise ScenarioFailure("%d %s lines matching %r expected, saw %d"
                                  % (count, what, pattern, seen))
        return got

    def wait_stdout_count(self, pattern, count, timeout=10, start=0):
        """Waits until count stdout lines at or after index start match; returns them."""
        return self._wait_count(self.stdout, "stdout", pattern, count, timeout, start)

    def wait_stderr_count(self, pattern, count, timeout=10, start=0):
        """Waits until count stderr lines at or after index start match; returns them."""
        return self._wait_count(self.stderr, "stderr", pattern, count, timeout, start)

    def stdout_lines(self):
        return self.stdout.snapshot()

    def stderr_lines(self):
        return self.stderr.snapshot()

    def bus(self, *items):
        """Bytes the sound bus carries after those already given."""
        check(self.gpio is not None, "this run has no sound bus")
        self.gpio.feed(*items)

    def gpio_log(self):
        return self.gpio.log() if self.gpio else []

    def wait_gpio_log(self, pattern, count=1, timeout=10):
        check(self.gpio is not None, "this run has no sound bus")
        return self.gpio.wait_log(pattern, count, timeout)


class Tool(_Outputs):
    """A helper program of the build run outside the sandbox, standard input on a pipe, its
    output collected line by line; with a sound bus, the GPIO stand-in is preloaded into it."""

    def __init__(self, ctx, name, args=(), sound_bus=None, sound_bus_pace=2,
                 sound_bus_strobe=None, preload_stand_in=False, env=None):
        self.ctx = ctx
        self.root = tempfile.mkdtemp(prefix="pd-tool-")
        path = find_tool(ctx.build_dir, name)
        run_env = dict(os.environ)
        self.gpio = None
        if sound_bus is not None:
            self.gpio = GpioBus(ctx.gpio_stand_in, self.root, sound_bus, sound_bus_pace,
                                sound_bus_strobe)
            run_env.update(self.gpio.env(), LD_PRELOAD=self.gpio.preload(path))
        elif preload_stand_in:
            run_env["LD_PRELOAD"] = stand_in_preload(path, ctx.gpio_stand_in)
        run_env.update(env or {})
        self.proc = subprocess.Popen([path] + list(args), stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     env=run_env, start_new_session=True)
        self.stdout = _Stream(self.proc.stdout)
        self.stderr = _Stream(self.proc.stderr)

    def send(self, *lines):
        self.proc.stdin.write("".join(line + "\n" for line in lines).encode())
        self.proc.stdin.flush()

    def end_input(self):
        self.proc.stdin.close()

    def wait_exit(self, timeout=10):
        try:
            code = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise ScenarioFailure("tool still running after %.0f s" % timeout)
        self.stdout.thread.join(5)
        self.stderr.thread.join(5)
        return code

    def report(self):
        return "\n".join(["--- tool stdout (last 40 lines)"] + self.stdout_lines()[-40:]
                         + ["--- tool stderr (last 20 lines)"] + self.stderr_lines()[-20:]
                         + ["--- GPIO stand-in log (last 20 lines)"] + self.gpio_log()[-20:])

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(10)
        if not self.proc.stdin.closed:
            try:
                self.proc.stdin.close()
            except BrokenPipeError:
                pass
        for stream in (self.stdout, self.stderr):
            stream.thread.join(5)
            stream.pipe.close()
        shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        self.ctx.current = self
        return self

    def __exit__(self, *exc):
        self.close()
        return False


class Sandbox(_Outputs):
    def __init__(self, ctx, config="width=0\nheight=0\n", board=True, aux=True, player="sleep",
                 env=None, empty_folders=(), empty_files=(), game=None, sound_bus_strobe=None,
                 sound_bus=None, sound_bus_pace=2, light=False, preload=(), assets=None,
                 player_program=None):
        self.ctx = ctx
        self.assets = assets or ctx.assets
        self.player_program = player_program or ctx.player_tool
        if game is not None:
            config = (config or "") + "game=%s\n" % game
        if sound_bus_strobe is not None:
            config = (config or "") + "sound_bus_strobe=%d\n" % sound_bus_strobe
        self.config = config
        self.want_board, self.want_aux = board, aux
        self.want_light = light
        self.extra_env = env or {}
        self.empty_folders = list(empty_folders)
        self.empty_files = list(empty_files)
        # Libraries preloaded into the program (after the sanitizer runtime and the GPIO stand-in).
        self.preload = list(preload)
        self.proc = None
        self.stdout = self.stderr = None
        self.board = None
        self._held = set()
        self.aux_master = None
        self.light_master = None
        self._slaves = []
        self.root = tempfile.mkdtemp(prefix="pd-e2e-")
        self.boot_dir = os.path.join(self.root, "boot")
        self.work_dir = os.path.join(self.root, "work")
        self.player_log = os.path.join(self.root, "player.log")
        self.player_control = os.path.join(self.root, "player.control")
        self._build_fixture()
        self.set_player(player)
        self.gpio = None
        if sound_bus is not None:
            self.gpio = GpioBus(ctx.gpio_stand_in, self.root, sound_bus, sound_bus_pace,
                                sound_bus_strobe)

    # fixture --------------------------------------------------------
    def _build_fixture(self):
        os.makedirs(os.path.join(self.boot_dir, "assets"))
        os.makedirs(self.work_dir)
        if self.config is not None:
            with open(os.path.join(self.boot_dir, "DisplayConfig.txt"), "w") as f:
                f.write(self.config)
        dev = os.path.join(self.root, "dev")
        os.makedirs(os.path.join(dev, "shm"))
        for name in ("null", "zero", "random", "urandom"):
            open(os.path.join(dev, name), "w").close()
        os.symlink("/proc/self/fd", os.path.join(dev, "fd"))
        for i, name in enumerate(("stdin", "stdout", "stderr")):
            os.symlink("/proc/self/fd/%d" % i, os.path.join(dev, name))
        self.binds = [("/dev/" + n, os.path.join(dev, n)) for n in
                      ("null", "zero", "random", "urandom", "shm")]
        if self.want_board:
            options = () if self.want_board is True else self.want_board
            self.board = SimBoard(aux=self.want_aux, options=options)
            self._device(dev, "ttyAMA0", self.board.board_path)
            if self.want_aux:
                self._device(dev, "korvantelaux", self.board.aux_path)
        elif self.want_aux:
            self.aux_master, slave, aux_path = _open_pty()
            self._slaves.append(slave)
            self._device(dev, "korvantelaux", aux_path)
        if self.want_light:
            self.light_master, slave, light_path = _open_pty()
            self._slaves.append(slave)
            self._device(dev, "ttyUSB0", light_path)
        upper = os.path.join(self.root, "bin-upper")
        os.makedirs(upper)
        os.makedirs(os.path.join(self.root, "bin-work"))
        shutil.copyfile(self.player_program, os.path.join(upper, "omxplayer"))
        os.chmod(os.path.join(upper, "omxplayer"), 0o755)

    def _device(self, dev, name, source):
        open(os.path.join(dev, name), "w").close()
        self.binds.append((source, os.path.join(dev, name)))

    def _runner(self):
        """The shell steps that set up the namespace, then exec the program."""
        q = shlex.quote
        upper, work = os.path.join(self.root, "bin-upper"), os.path.join(self.root, "bin-work")
        assets = os.path.join(self.boot_dir, "assets")
        empty = os.path.join(self.root, "empty")
        os.makedirs(empty, exist_ok=True)
        steps = ["set -e",
                 "mount -t overlay overlay -o lowerdir=/usr/bin,upperdir=%s,workdir=%s /usr/bin"
                 % (q(upper), q(work)),
                 "mount --bind %s %s" % (q(self.assets), q(assets))]
        empty_file = os.path.join(self.root, "empty-file")
        open(empty_file, "w").close()
        steps += ["mount --bind %s %s" % (q(empty), q(os.path.join(assets, f)))
                  for f in self.empty_folders]
        steps += ["mount --bind %s %s" % (q(empty_file), q(os.path.join(assets, f)))
                  for f in self.empty_files]
        steps += ["mount --rbind %s /boot" % q(self.boot_dir)]
        steps += ["mount --bind %s %s" % (q(src), q(dst)) for src, dst in self.binds]
        steps += ["mount --rbind %s /dev" % q(os.path.join(self.root, "dev")),
                  "cd %s" % q(self.work_dir)]
        if self.gpio or self.preload:  # only the program gets the stand-ins, not the set-up steps
            steps += ['export LD_PRELOAD="$PD_E2E_PRELOAD"']
        steps += ['exec "$0"']
        return "\n".join(steps)

    # running ---------------------------------------------------------
    def start(self, binary=None):
        env = self.ctx.display.env()
        env.update(PD_PLAYER_LOG=self.player_log, PD_PLAYER_CONTROL=self.player_control)
        if self.gpio:
            env.update(self.gpio.env(), PD_E2E_PRELOAD=self.gpio.preload(binary or self.ctx.binary))
        if self.preload:
            first = env.get("PD_E2E_PRELOAD") or asan_runtime(binary or self.ctx.binary)
            env["PD_E2E_PRELOAD"] = " ".join(p for p in [first] + self.preload if p)
        env.update(self.extra_env)
        self.proc = subprocess.Popen(
            ["unshare", "--mount", "--propagation", "private", "--", "/bin/sh", "-c",
             self._runner(), binary or self.ctx.binary],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
            start_new_session=True)
        self.stdout = _Stream(self.proc.stdout)
        self.stderr = _Stream(self.proc.stderr)
        return self

    def start_to_loop(self, timeout=10):
        """start(), then wait for "Entering run loop"."""
        self.start()
        self.wait_stdout("^Entering run loop$", timeout)
        return self

    @property
    def pid(self):
        return self.proc.pid

    @property
    def returncode(self):
        return self.proc.returncode

    def signal(self, signum):
        self.proc.send_signal(signum)

    def wait_exit(self, timeout=10):
        try:
            code = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise ScenarioFailure("program still running after %.0f s" % timeout)
        self._end_players()
        self.stdout.thread.join(5)
        self.stderr.thread.join(5)
        return code

    def stdout_timed(self):
        """(time.monotonic() when read, line) for every stdout line."""
        return self.stdout.timed()

    def stdout_bytes(self):
        with self.stdout.cond:
            return bytes(self.stdout.raw)

    def stdout_index(self, pattern, start=0):
        regex = re.compile(pattern)
        for i, line in enumerate(self.stdout_lines()[start:], start):
            if regex.search(line):
                return i
        raise ScenarioFailure("no stdout line matches %r" % pattern)

    # devices -----------------------------------------------------------
    @staticmethod
    def _read(fd, n, timeout):
        data = bytearray()
        deadline = time.monotonic() + timeout
        while len(data) < n:
            left = deadline - time.monotonic()
            if left <= 0:
                break
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                data.extend(os.read(fd, n - len(data)))
        return bytes(data)

    def write_aux(self, data):
        """Bytes the auxiliary device sends to the program."""
        if self.board:
            self.board.send("aux " + " ".join("%02x" % b for b in data))
        else:
            os.write(self.aux_master, data)

    def read_aux(self, n, timeout=5):
        """Bytes the program wrote to the auxiliary device (without the simulated board)."""
        return self._read(self.aux_master, n, timeout)

    def read_light(self, n, timeout=5):
        """Bytes the program wrote to the light controller: n of them, or fewer at the deadline."""
        check(self.light_master is not None, "this sandbox has no light controller")
        return self._read(self.light_master, n, timeout)

    def write_light(self, data):
        """Bytes the light controller sends to the program."""
        check(self.light_master is not None, "this sandbox has no light controller")
        os.write(self.light_master, data)

    # player --------------------------------------------------------------
    def set_player(self, mode):
        """"exit": each player start ends at once; a number: sleeps that many seconds;
        "sleep": runs until killed."""
        with open(self.player_control, "w") as f:
            f.write(str(mode))

    def player_runs(self):
        try:
            with open(self.player_log) as f:
                text = f.read()
        except FileNotFoundError:
            return []
        # A last line without its newline is still being written.
        return [json.loads(line) for line in text.split("\n")[:-1] if line.strip()]

    def wait_player_runs(self, n, timeout=10):
        deadline = time.monotonic() + timeout
        while True:
            runs = self.player_runs()
            if len(runs) >= n:
                return runs
            if time.monotonic() > deadline:
                raise ScenarioFailure("%d player starts expected, saw %d" % (n, len(runs)))
            time.sleep(0.02)

    # keys and screen ------------------------------------------------------
    def xdotool(self, *args):
        subprocess.run(["xdotool"] + list(args), env=self.ctx.display.env(), check=True,
                       stdin=subprocess.DEVNULL)

    def key(self, name):
        self.xdotool("key", "--clearmodifiers", name)

    def key_down(self, name):
        self.xdotool("keydown", name)
        self._held.add(name)

    def key_up(self, name):
        self.xdotool("keyup", name)
        self._held.discard(name)

    def screenshot(self):
        blob = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.ctx.display.env(),
                              check=True, capture_output=True, stdin=subprocess.DEVNULL).stdout
        return parse_ppm(blob)

    def wait_screen(self, what, test, timeout=10):
        """Screenshots until test(image) holds; returns that image."""
        deadline = time.monotonic() + timeout
        while True:
            image = self.screenshot()
            if test(image):
                return image
            if time.monotonic() > deadline:
                raise ScenarioFailure("%s: not on screen within %.0f s" % (what, timeout))
            time.sleep(0.05)

    def save_screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], env=self.ctx.display.env(),
                       check=True, stdin=subprocess.DEVNULL)

    # end -------------------------------------------------------------------
    def report(self):
        out = []
        if self.stdout:
            out.append("--- stdout (last 40 lines)")
            out.extend(self.stdout_lines()[-40:])
            out.append("--- stderr (last 20 lines)")
            out.extend(self.stderr_lines()[-20:])
        return "\n".join(out)

    def _end_players(self):
        """Players the program left running hold its output pipes open."""
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    def close(self):
        for name in list(self._held):  # a key left down would reach the next run's window
            self.key_up(name)
        if self.proc:
            if self.proc.poll() is None:
                try:
                    os.killpg(self.proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                self.proc.wait(10)
            self._end_players()
            for stream in (self.stdout, self.stderr):
                stream.thread.join(5)
                stream.pipe.close()
        if self.board:
            self.board.close()
        for fd in self._slaves + [self.aux_master, self.light_master]:
            if fd is not None:
                os.close(fd)
        shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        self.ctx.current = self
        return self

    def __exit__(self, *exc):
        self.close()
        return False


# ---------------------------------------------------------------- running scenarios


class Context:
    """What every scenario receives: the binary, the build folder, the display, the assets."""

    def __init__(self, binary, build_dir, use_current_display=False):
        self.binary = os.path.abspath(binary)
        self.build_dir = os.path.abspath(build_dir)
        self.assets = make_assets(self.build_dir)
        self.player_tool = find_tool(self.build_dir, "PlayerStandIn")
        self.display = Display(use_current_display)
        self.current = None

    def sandbox(self, **options):
        return Sandbox(self, **options)

    def tool(self, name, args=(), **options):
        return Tool(self, name, args, **options)

    @property
    def gpio_stand_in(self):
        if not hasattr(self, "_gpio_stand_in"):
            self._gpio_stand_in = find_file(self.build_dir, GPIO_STAND_IN)
        return self._gpio_stand_in

    def close(self):
        self.display.close()


def skip_reason():
    """Why the sandbox cannot run here, or None."""
    if os.geteuid() != 0:
        return "the end-to-end scenarios need root for a private mount namespace"
    for tool in TOOLS:
        if shutil.which(tool) is None:
            return "the end-to-end scenarios need %s" % tool
    probe = subprocess.run(["unshare", "--mount", "--propagation", "private", "true"],
                           capture_output=True)
    if probe.returncode != 0:
        return "unshare --mount does not work here: " + probe.stderr.decode().strip()
    return None


def parse_args(argv=None):
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--only", help="run only scenarios whose name contains this")
    return parser.parse_args(argv)


def main(scenarios, argv=None):
    args = parse_args(argv)
    reason = skip_reason()
    if reason:
        print("SKIPPED: " + reason, flush=True)
        sys.exit(SKIP)
    ctx = Context(args.binary, args.build_dir)
    failed = 0
    try:
        for scenario in scenarios:
            name = scenario.__name__
            if args.only and args.only not in name:
                continue
            began = time.monotonic()
            ctx.current = None
            try:
                scenario(ctx)
                print("PASS %s (%.1f s)" % (name, time.monotonic() - began), flush=True)
            except Skip as reason:
                print("SKIP %s: %s" % (name, reason), flush=True)
            except Exception:  # noqa: BLE001 - every failure is reported the same way
                failed += 1
                print("FAIL %s (%.1f s)" % (name, time.monotonic() - began), flush=True)
                traceback.print_exc(file=sys.stdout)
                if ctx.current:
                    print(ctx.current.report(), flush=True)
    finally:
        ctx.close()
    sys.exit(1 if failed else 0)
