"""Signals to the shipped binary: SIGTERM ends it cleanly, SIGUSR1 asks for a frame grab,
SIGSEGV gives the crash report and exit code 1."""

import signal

import harness
from harness import check


def scenario_sigterm_ends_with_exit_0(ctx):
    with ctx.sandbox() as box:
        box.start_to_loop()
        box.signal(signal.SIGTERM)
        check(box.wait_exit() == 0, "SIGTERM is SDL's quit request: exit code 0")


def scenario_sigusr1_requests_a_frame_grab(ctx):
    with ctx.sandbox() as box:
        box.start_to_loop()
        box.signal(signal.SIGUSR1)
        box.wait_stdout(r"^\*\*\* DUMPING DMD FRAME TO DISK \*\*\*$")
        box.wait_stdout(r"^BaseSAMGame::GrabFrame\(\)$")
        # A request that lands before the pass clears the first one is merged with it; a key
        # line from a later pass shows that the first request is cleared.
        box.key("b")
        box.wait_stdout(r'^\{"cmd":"keyUp","key":2,"modifier":0\}$')
        for _ in range(3):
            box.signal(signal.SIGUSR1)
        # The kernel may merge signals that are still pending; each delivery writes its line.
        box.wait_stdout_count(r"^\*\*\* DUMPING DMD FRAME TO DISK \*\*\*$", 2)
        box.key("a")  # a key line comes from a later pass, after every grab was served
        box.wait_stdout(r'^\{"cmd":"keyUp","key":1,"modifier":0\}$')
        lines = box.stdout_lines()
        dumps = lines.count("*** DUMPING DMD FRAME TO DISK ***")
        grabs = lines.count("BaseSAMGame::GrabFrame()")
        check(2 <= grabs <= dumps, "one grab per pass with requests (%d grabs, %d requests)"
              % (grabs, dumps))
        box.key("Escape")
        check(box.wait_exit() == 0, "the grab does not end the program")


def scenario_sigsegv_report_and_exit_1(ctx):
    with ctx.sandbox() as box:
        box.start_to_loop()
        box.signal(signal.SIGSEGV)
        check(box.wait_exit() == 1, "exit code 1 after the report")
        errors = box.stderr_lines()
        start = errors.index("Error: signal 11:")
        frames = errors[start + 1:]
        check(1 <= len(frames) <= 10, "at most 10 frames, got %d" % len(frames))


if __name__ == "__main__":
    harness.main([
        scenario_sigterm_ends_with_exit_0,
        scenario_sigusr1_requests_a_frame_grab,
        scenario_sigsegv_report_and_exit_1,
    ])
