#!/usr/bin/env python3
"""The run loop while the board line floods (a benchmark, not a test).

Runs the shipped binary in the end-to-end sandbox with the simulated board, then has the board
send 1 MiB of bytes that are no frame (none is 0xFA) followed by one watch hit. Prints the
passes per second and the longest pass while the flood is taken in, and how long the hit behind
it waited (from the board being told to send, to the program's "Got frame watch hit" line).
Passes are timed from outside (bench/pass_probe.py; needs root and perf).

Rounds are paired: each round times the idle pass, then the flood, back to back; the ratio of
the round's longest pass to its idle pass is taken per round and the ratios' min / median / max
are printed.

    python3 bench/board_flood.py --binary build/normal/pinball-display --build-dir build/normal
"""

import statistics
import sys
import time

# board_bench puts the end-to-end harness on the path.
import board_bench
import harness
import pass_probe

ROUNDS = 3
FLOOD_BYTES = 1 << 20
IDLE_S = 1.0
# "Bonus Begin": the link prints its hit line for a known watch only, before the handler.
HIT = 0x789E027F
HIT_LINE = "Got frame watch hit at 0x%08x" % HIT


def one_round(box, probe):
    idle = board_bench.idle_pass(probe, IDLE_S)
    mark = len(box.stdout_lines())
    probe.start()
    sent = time.monotonic()
    box.board.send("garbage %d" % FLOOD_BYTES, "hit %08X" % HIT)
    box.wait_stdout(HIT_LINE, timeout=120, start=mark)
    handled = [t for t, line in box.stdout_timed()[mark:] if HIT_LINE in line][0]
    time.sleep(0.2)
    starts = [t for t in probe.stop() if sent <= t <= handled]
    gaps = pass_probe.periods(starts)
    took = handled - sent
    return {
        "idle": idle,
        "passes_per_s": len(starts) / took if took > 0 else 0.0,
        "longest": max(gaps) if gaps else took,
        "hit_wait": took,
    }


def measure(ctx):
    results = []
    with board_bench.booted(ctx) as box:
        with pass_probe.PassProbe(box.pid) as probe:
            for _ in range(ROUNDS):
                results.append(one_round(box, probe))
        box.key("Escape")
        box.wait_exit(30)
    return results


def main():
    results = board_bench.measured(measure)
    if results is None:
        return harness.SKIP
    for i, r in enumerate(results, 1):
        print("round %d: idle pass %.2f ms (%.0f passes/s); during the flood %.0f passes/s, "
              "longest pass %.1f ms; the hit behind it waited %.1f ms"
              % (i, 1000 * r["idle"], 1 / r["idle"], r["passes_per_s"], 1000 * r["longest"],
                 1000 * r["hit_wait"]))
    ratios = [r["longest"] / r["idle"] for r in results]
    print("per round, longest pass during the flood / idle pass: min %.1f, median %.1f, max %.1f"
          % (min(ratios), statistics.median(ratios), max(ratios)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
