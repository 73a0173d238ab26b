"""Times the run loop's passes of a running program from outside (benchmarks only).

The loop takes exactly one SDL event poll per pass, so the interval between two calls of
SDL_PollEvent on the program's main thread is one pass, its sleep included. A user-space probe
on that function (perf probe, as root) records every call without input being injected and
without changing the program.

    with PassProbe(pid) as probe:
        starts = probe.record(1.0)          # pass start times, time.monotonic() seconds
"""

import os
import re
import shutil
import subprocess
import tempfile
import time

_LINE = re.compile(r"^\s*\S+\s+(\d+)\s+\[\d+\]\s+(\d+\.\d+):")


def available():
    """Why passes cannot be timed here, or None."""
    if os.geteuid() != 0:
        return "timing passes needs root (perf probe)"
    if shutil.which("perf") is None:
        return "timing passes needs perf (Debian package linux-perf)"
    return None


def _sdl_library(pid):
    with open("/proc/%d/maps" % pid) as maps:
        for line in maps:
            path = line.split()[-1]
            if "libSDL2-2.0.so" in path:
                return path
    raise RuntimeError("the program has no SDL library mapped")


class PassProbe:
    def __init__(self, pid):
        self.pid = pid
        self.event = "pdbench%d:pass" % os.getpid()
        self.folder = tempfile.mkdtemp(prefix="pd-passes-")
        self.added = False

    def __enter__(self):
        library = _sdl_library(self.pid)
        subprocess.run(["perf", "probe", "-q", "-x", library, "-a",
                        "%s=SDL_PollEvent" % self.event], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.added = True
        return self

    def __exit__(self, *exc):
        if self.added:
            subprocess.run(["perf", "probe", "-q", "-d", self.event],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(self.folder, ignore_errors=True)
        return False

    def start(self):
        """Starts recording; stop() returns the pass start times since, stamped with
        CLOCK_MONOTONIC (time.monotonic())."""
        self.data = os.path.join(self.folder, "passes.data")
        self.proc = subprocess.Popen(
            ["perf", "record", "-q", "-k", "CLOCK_MONOTONIC", "-e", self.event, "-t",
             str(self.pid), "-o", self.data],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # perf needs a moment to attach; a pass that comes earlier is simply not seen.
        time.sleep(0.3)
        return self

    def stop(self):
        self.proc.send_signal(2)
        self.proc.wait(30)
        out = subprocess.run(["perf", "script", "-i", self.data], capture_output=True,
                             text=True, check=True).stdout
        starts = []
        for line in out.splitlines():
            m = _LINE.match(line)
            if m and int(m.group(1)) == self.pid:
                starts.append(float(m.group(2)))
        return starts

    def record(self, seconds):
        self.start()
        time.sleep(seconds)
        return self.stop()


def periods(starts):
    """Intervals between consecutive pass starts, in seconds."""
    return [b - a for a, b in zip(starts, starts[1:])]
