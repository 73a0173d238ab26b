#!/usr/bin/env python3
"""Cost of one oversize remote text in the shipped binary (a benchmark, not a test).

Runs the program in the end-to-end sandbox (tests/e2e/harness.py), once per case, and sends
one "createTextObject" followed by an "echo". Prints, per case, the peak memory (VmHWM) before
and after the command and the time from sending the command to the echo coming back, which is
the pass that ran the command (the dispatcher runs both in one pass).

Goal: a refused text adds no more than a few megabytes and the echo returns within one frame.

    python3 bench/text_cost.py --binary build/normal/pinball-display --build-dir build/normal
"""

import sys
import time

# board_bench puts the end-to-end harness on the path.
import board_bench
import harness
from test_remote import Client, compact, free_port, started
from test_remote_limits import peak_rss

MB = 1024 * 1024

FONT = "/boot/assets/russo_one.ttf"
# (what, font key, point size of a loaded font or None for a system font, text)
CASES = [
    ("150 KiB of W, system48", "system48", None, "W" * (150 * 1024)),
    ("1,500 W at 512 points", "huge", 512, "W" * 1500),
    ("900,000 W at 512 points", "huge", 512, "W" * 900000),
]


def run_case(ctx, what, font, size, text):
    port = free_port()
    with started(ctx, port) as box:
        c = Client(port, timeout=120)
        c.send(cmd="createLayer", name="remote", renderOrder=10)
        if size:
            c.send(cmd="loadFont", name=font, filename=FONT, size=size)
        c.barrier()
        time.sleep(0.5)
        before = peak_rss(box) // MB
        began = time.monotonic()
        c.send(cmd="createTextObject", layer="remote", font=font, name="t", x=0, y=0,
               renderOrder=1, active=True, text=text, foreground=[255, 255, 255, 255],
               background=[0, 0, 0, 0], maxWidth=0, lineHeight=0)
        c.send(cmd="echo", tag="after")
        c.read_until(compact({"cmd": "echo", "tag": "after"}), timeout=120)
        took = time.monotonic() - began
        after = peak_rss(box) // MB
        refused = [l for l in box.stderr_lines() if l.startswith("Text refused")]
        print("%-26s peak %5d MB -> %5d MB   pass %6.3f s   %s" % (
            what, before, after, took, refused[0] if refused else "(taken)"), flush=True)


def run_cases(ctx):
    for case in CASES:
        run_case(ctx, *case)
    return len(CASES)


def main():
    if board_bench.measured(run_cases, needs_probe=False) is None:
        return harness.SKIP
    return 0


if __name__ == "__main__":
    sys.exit(main())
