#!/usr/bin/env python3
"""Watch-hit latency of the shipped binary (a benchmark, not a test).

Runs the program in the end-to-end sandbox (tests/e2e/harness.py) with the simulated board,
sends 50 watch hits of different watches whose handlers start a video, and measures the time
from the hit being handed to the board to the stand-in player's start. Prints the median and
the 99th percentile beside the run loop's own pass period (5 ms sleep plus the pass), which it
measures from a burst of key presses: the loop takes one input event per pass.

Goal: median within one pass, 99th percentile within two.

    python3 bench/watch_latency.py --binary build/pinball-display --build-dir build
"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402

HITS = 50
# Watches whose handlers start a player in this order from the boot state: mode starts and
# ends alternate (so each main video differs from the one playing) with one-shot clips.
CYCLE = [
    ("Quorra multiball start", 0xFE232C2B),
    ("Quorra multiball ended", 0x53F0DA29),
    ("Light cycle multiball ready", 0xC5A51768),
    ("Terminate CLU started", 0xEE9963E1),
    ("CLU mode ended", 0x549D4ABE),
    ("Skill shot", 0x0D58496D),
    ("Sea of Simulation start", 0x67EB9559),
    ("Sea of simulation complete", 0x68F0C9AB),
    ("Extra Ball", 0x16197633),
    ("Portal multiball start", 0x13CF7467),
    ("Portal multiball ended", 0xF0B99E5A),
]
# Each watch comes round again only after its 8 s debounce.
INTERVAL_S = 8.2 / len(CYCLE)
KEY_BURST = 100
# Letters that are no test key; a key pressed again at once would count as an auto-repeat.
BURST_KEYS = "abcfghikmnoprtuvwxyz"


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100.0 * (len(ordered) - 1))))]


def pass_period(box):
    """Mean time between passes while every pass has an input event to take."""
    mark = len(box.stdout_lines())
    keys = [BURST_KEYS[i % len(BURST_KEYS)] for i in range(KEY_BURST)]
    box.xdotool("key", "--delay", "0", *keys)
    box.wait_stdout_count(r'^\{"cmd":"key(Down|Up)"', KEY_BURST * 2, timeout=30)
    keyed = [t for t, l in box.stdout_timed()[mark:] if l.startswith('{"cmd":"key')]
    return (keyed[-1] - keyed[0]) / (len(keyed) - 1)


def measure(ctx):
    with ctx.sandbox(config="width=0\nheight=0\n", player="exit") as box:
        box.start()
        box.board.wait_events(77, 10, "rx", cmd="0x13")
        time.sleep(0.5)
        period = pass_period(box)
        latencies, missed = [], []
        for i in range(HITS):
            name, checksum = CYCLE[i % len(CYCLE)]
            before = len(box.player_runs())
            sent = time.monotonic()
            box.board.send("hit %08X" % checksum)
            deadline = sent + INTERVAL_S
            started = None
            while time.monotonic() < deadline:
                runs = box.player_runs()
                if len(runs) > before:
                    started = runs[before]["t"]
                    break
                time.sleep(0.001)
            if started is None:
                missed.append(name)
            else:
                latencies.append(started - sent)
            time.sleep(max(0.0, deadline - time.monotonic()))
        box.key("Escape")
        box.wait_exit()
    return period, latencies, missed


def main():
    args = harness.parse_args()
    reason = harness.skip_reason()
    if reason:
        print("SKIPPED: " + reason)
        return harness.SKIP
    ctx = harness.Context(args.binary, args.build_dir)
    try:
        period, latencies, missed = measure(ctx)
    finally:
        ctx.close()
    if not latencies:
        print("no hit started a player")
        return 1
    ms = [1000 * v for v in latencies]
    median, p99 = statistics.median(ms), percentile(ms, 99)
    period_ms = 1000 * period
    print("hits: %d, a player started for %d%s" % (HITS, len(ms),
          "" if not missed else " (none for: %s)" % ", ".join(sorted(set(missed)))))
    print("watch hit to player start: median %.1f ms, 99th percentile %.1f ms, max %.1f ms"
          % (median, p99, max(ms)))
    print("pass period (5 ms sleep + pass): %.1f ms" % period_ms)
    print("median %s one pass; 99th percentile %s two passes"
          % ("within" if median <= period_ms else "OVER", "within" if p99 <= 2 * period_ms
             else "OVER"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
