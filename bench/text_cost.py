#!/usr/bin/env python3
"""Cost of one oversize remote text in the shipped binary (a benchmark, not a test).

Runs the program in the end-to-end sandbox (tests/e2e/harness.py), once per case, and sends
one "createTextObject" followed by an "echo". Prints, per case, the peak memory (VmHWM) before
and after the command and the time from sending the command to the echo coming back, which is
the pass that ran the command (the dispatcher runs both in one pass).

Goal: a refused text adds no more than a few megabytes and the echo returns within one frame.

    python3 bench/text_cost.py --binary build/pinball-display --build-dir build
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402
from test_remote import Client, compact, config, free_port  # noqa: E402

FONT = "/boot/assets/russo_one.ttf"
# (what, font key, point size of a loaded font or None for a system font, text)
CASES = [
    ("150 KiB of W, system48", "system48", None, "W" * (150 * 1024)),
    ("1,500 W at 512 points", "huge", 512, "W" * 1500),
    ("900,000 W at 512 points", "huge", 512, "W" * 900000),
]


def vm_hwm(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) // 1024
    return -1


def run_case(ctx, what, font, size, text):
    port = free_port()
    with ctx.sandbox(config=config(port), empty_folders=["Modes/Gameplay"]) as box:
        box.start_to_loop()
        c = Client(port, timeout=120)
        c.send(cmd="createLayer", name="remote", renderOrder=10)
        if size:
            c.send(cmd="loadFont", name=font, filename=FONT, size=size)
        c.barrier()
        time.sleep(0.5)
        before = vm_hwm(box.pid)
        began = time.monotonic()
        c.send(cmd="createTextObject", layer="remote", font=font, name="t", x=0, y=0,
               renderOrder=1, active=True, text=text, foreground=[255, 255, 255, 255],
               background=[0, 0, 0, 0], maxWidth=0, lineHeight=0)
        c.send(cmd="echo", tag="after")
        c.read_until(compact({"cmd": "echo", "tag": "after"}), timeout=120)
        took = time.monotonic() - began
        after = vm_hwm(box.pid)
        refused = [l for l in box.stderr_lines() if l.startswith("Text refused")]
        print("%-26s peak %5d MB -> %5d MB   pass %6.3f s   %s" % (
            what, before, after, took, refused[0] if refused else "(taken)"), flush=True)


def main():
    args = harness.parse_args()
    reason = harness.skip_reason()
    if reason:
        print("SKIPPED: " + reason)
        return harness.SKIP
    ctx = harness.Context(args.binary, args.build_dir)
    try:
        for case in CASES:
            run_case(ctx, *case)
    finally:
        ctx.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
