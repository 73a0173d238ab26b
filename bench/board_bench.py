"""What the board benchmarks share (bench/watch_latency.py, bench/board_flood.py): the shipped
binary booted in the end-to-end sandbox with the simulated board, and the run around a
measurement (arguments, the reasons it cannot run here, the sandbox context's clean-up; the
last also for bench/text_cost.py). Passes are timed from outside with bench/pass_probe.py.
"""

import contextlib
import os
import statistics
import sys
import time

_HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(_HERE, "..", "tests", "e2e"))
sys.path.insert(0, _HERE)
import harness  # noqa: E402
import pass_probe  # noqa: E402


def measured(measure, needs_probe=True):
    """What measure(ctx) returns, or None after printing why it cannot run here (with
    needs_probe, also why passes cannot be timed)."""
    args = harness.parse_args()
    reason = harness.skip_reason() or (pass_probe.available() if needs_probe else None)
    if reason:
        print("SKIPPED: " + reason)
        return None
    ctx = harness.Context(args.binary, args.build_dir)
    try:
        return measure(ctx)
    finally:
        ctx.close()


@contextlib.contextmanager
def booted(ctx):
    """The program with the simulated board, once the board has seen the boot's commands."""
    with ctx.sandbox(config="width=0\nheight=0\n", player="exit") as box:
        box.start()
        box.board.wait_events(77, 10, "rx", cmd="0x13")
        time.sleep(0.5)
        yield box


def idle_pass(probe, seconds):
    """Median time between passes with nothing arriving."""
    return statistics.median(pass_probe.periods(probe.record(seconds)))
