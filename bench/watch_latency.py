#!/usr/bin/env python3
"""Watch-hit latency of the shipped binary (a benchmark, not a test).

Runs the program in the end-to-end sandbox (tests/e2e/harness.py) with the simulated board and
sends watch hits of different watches whose handlers start a video, measuring the time from the
hit being handed to the board to the stand-in player's start.

Its reference is the run loop's idle pass: the period between passes (5 ms sleep plus the pass)
with nothing arriving, timed from outside with a probe on the loop's one event poll per pass
(bench/pass_probe.py; needs root and perf). The rounds are paired: each round times the idle
pass and then a block of hits, back to back, and takes the ratio of the round's median latency
to its idle pass; the ratios' min / median / max are printed. The pass period while every pass
takes a key event (a burst of key presses) is printed beside it.

Goal: median within one idle pass, 99th percentile within two, in the same run.

    python3 bench/watch_latency.py --binary build/normal/pinball-display --build-dir build/normal
"""

import statistics
import sys
import time

# board_bench puts the end-to-end harness on the path.
import board_bench
import harness
import pass_probe

ROUNDS = 5
HITS_PER_ROUND = 10
IDLE_S = 1.5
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


def keyed_pass_period(box):
    """Mean time between passes while every pass has an input event to take."""
    mark = len(box.stdout_lines())
    keys = [BURST_KEYS[i % len(BURST_KEYS)] for i in range(KEY_BURST)]
    box.xdotool("key", "--delay", "0", *keys)
    box.wait_stdout_count(r'^\{"cmd":"key(Down|Up)"', KEY_BURST * 2, timeout=30)
    keyed = [t for t, l in box.stdout_timed()[mark:] if l.startswith('{"cmd":"key')]
    return (keyed[-1] - keyed[0]) / (len(keyed) - 1)


def player_starts(box):
    """Start times of the players so far."""
    return [run["t"] for run in box.player_runs()]


def hit_block(box, first, count, missed):
    latencies = []
    for i in range(first, first + count):
        name, checksum = CYCLE[i % len(CYCLE)]
        before = len(player_starts(box))
        sent = time.monotonic()
        box.board.send("hit %08X" % checksum)
        deadline = sent + INTERVAL_S
        started = None
        while time.monotonic() < deadline:
            starts = player_starts(box)
            if len(starts) > before:
                started = starts[before]
                break
            time.sleep(0.001)
        if started is None:
            missed.append(name)
        else:
            latencies.append(started - sent)
        time.sleep(max(0.0, deadline - time.monotonic()))
    return latencies


def measure(ctx):
    rounds, missed = [], []
    with board_bench.booted(ctx) as box:
        with pass_probe.PassProbe(box.pid) as probe:
            for r in range(ROUNDS):
                idle = board_bench.idle_pass(probe, IDLE_S)
                rounds.append((idle, hit_block(box, r * HITS_PER_ROUND, HITS_PER_ROUND, missed)))
        keyed = keyed_pass_period(box)
        box.key("Escape")
        box.wait_exit()
    return rounds, keyed, missed


def main():
    measurement = board_bench.measured(measure)
    if measurement is None:
        return harness.SKIP
    rounds, keyed, missed = measurement
    ms = [1000 * v for _, block in rounds for v in block]
    if not ms:
        print("no hit started a player")
        return 1
    idle_ms = statistics.median(1000 * idle for idle, _ in rounds)
    median, p99 = statistics.median(ms), percentile(ms, 99)
    ratios = [statistics.median(block) / idle for idle, block in rounds if block]
    print("hits: %d, a player started for %d%s" % (ROUNDS * HITS_PER_ROUND, len(ms),
          "" if not missed else " (none for: %s)" % ", ".join(sorted(set(missed)))))
    print("watch hit to player start: median %.1f ms, 99th percentile %.1f ms, max %.1f ms"
          % (median, p99, max(ms)))
    print("pass period: idle %.2f ms (median of %d rounds), while taking key input %.2f ms"
          % (idle_ms, len(rounds), 1000 * keyed))
    print("per round, median hit to player / idle pass: min %.2f, median %.2f, max %.2f"
          % (min(ratios), statistics.median(ratios), max(ratios)))
    print("median %s one idle pass; 99th percentile %s two"
          % ("within" if median <= idle_ms else "OVER", "within" if p99 <= 2 * idle_ms
             else "OVER"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
