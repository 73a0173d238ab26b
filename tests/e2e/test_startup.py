"""Start-up of the shipped binary: progress lines, configuration, missing devices, failures."""

import harness
from harness import check

STARTUP_WITH_ZERO_SIZE = [
    "width 0", "height 0", "Loaded 0 slides", "Detected game TRON",
    "Creating display at 1366x768", "Display created", "Resetting display manager",
    "Initializing game...", "Game init complete", "Entering run loop",
]
STARTUP_WITHOUT_CONFIG = [
    "Creating display at 1024x600", "Display created", "Resetting display manager",
    "Initializing game...", "Game init complete", "Entering run loop",
]


def check_in_order(lines, expected):
    """Every expected line appears, whole, in this order."""
    at = 0
    for want in expected:
        try:
            at = lines.index(want, at) + 1
        except ValueError:
            raise harness.ScenarioFailure("line %r missing or out of order" % want)


def run_to_loop_and_escape(box):
    box.start_to_loop()
    box.key("Escape")
    check(box.wait_exit() == 0, "Escape ends with exit code 0")


def scenario_startup_lines_with_zero_size(ctx):
    with ctx.sandbox(config="width=0\nheight=0\n") as box:
        run_to_loop_and_escape(box)
        check_in_order(box.stdout_lines(), STARTUP_WITH_ZERO_SIZE)


def scenario_startup_lines_without_config(ctx):
    with ctx.sandbox(config=None) as box:
        run_to_loop_and_escape(box)
        lines = box.stdout_lines()
        check_in_order(lines, ["Could not open config file /boot/DisplayConfig.txt"]
                       + STARTUP_WITHOUT_CONFIG)
        check("Detected game TRON" not in lines, "1024x600 is not a detected size")


def scenario_only_both_zero_is_detected(ctx):
    with ctx.sandbox(config="width=0\nheight=600\n", board=False, aux=False) as box:
        run_to_loop_and_escape(box)
        lines = box.stdout_lines()
        check_in_order(lines, ["width 0", "height 600", "Creating display at 0x600"])
        check("Detected game TRON" not in lines, "a single 0 is passed on unchanged")


def scenario_no_board_device(ctx):
    with ctx.sandbox(board=False, aux=False) as box:
        run_to_loop_and_escape(box)
        errors = box.stderr_lines()
        check_in_order(errors, ["Could not connect to MCU at /dev/ttyAMA0",
                                "Could not connect to MCU at /dev/ttyS0",
                                "Aux device not present"])
        check(not any("Connected to MCU" in line for line in box.stdout_lines()),
              "no board link without a device")


def scenario_a_game_not_in_the_build_runs_tron_with_one_line(ctx):
    for name in ("pacman", "TZ"):
        with ctx.sandbox(config="width=0\nheight=0\ngame=%s\n" % name) as box:
            run_to_loop_and_escape(box)
            about = [line for line in box.stderr_lines() if name in line]
            check(about == ["No rule set %s in this build, running tron" % name],
                  "game=%s: one line about it on stderr, got %r" % (name, about))
            check(any("Connected to MCU" in line for line in box.stdout_lines()),
                  "game=%s: the TRON rule set runs and links to the board" % name)


FAILURES = [
    # (sandbox options, exit code, message on standard error)
    ({"env": {"SDL_VIDEODRIVER": "nosuchdriver"}}, 2, "^Could not initialize SDL$"),
    ({"env": {"SDL_AUDIODRIVER": "nosuchdriver"}}, 2, "^Could not initialize SDL$"),
    # SDL's dummy video driver has no OpenGL, so the window cannot be made.
    ({"env": {"SDL_VIDEODRIVER": "dummy"}}, 3, "^Could not create SDL window$"),
    ({"empty_files": ["russo_one.ttf"]}, 1,
     "^ERROR: Could not open TTF font /boot/assets/russo_one.ttf$"),
]


def scenario_startup_failures(ctx):
    for options, code, message in FAILURES:
        with ctx.sandbox(board=False, aux=False, **options) as box:
            box.start()
            got = box.wait_exit()
            check(got == code, "%s: exit code %s, expected %d" % (options, got, code))
            box.wait_stderr(message, timeout=1)
            check("Entering run loop" not in box.stdout_lines(), "%s: no run loop" % options)


def scenario_bad_config_values_keep_defaults(ctx):
    config = "width=12px\nheight=abc\nbrightness=99999999999\n"
    with ctx.sandbox(config=config) as box:
        box.start_to_loop()
        box.wait_stdout("^Creating display at 12x600$", timeout=1)
        box.wait_stderr(r".", timeout=5)  # the bad values are reported
        box.key("Escape")
        check(box.wait_exit() == 0, "exit code 0")


if __name__ == "__main__":
    harness.main([
        scenario_startup_lines_with_zero_size,
        scenario_startup_lines_without_config,
        scenario_only_both_zero_is_detected,
        scenario_no_board_device,
        scenario_a_game_not_in_the_build_runs_tron_with_one_line,
        scenario_startup_failures,
        scenario_bad_config_values_keep_defaults,
    ])
