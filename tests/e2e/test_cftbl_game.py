"""The CFTBL rule set in the shipped binary, driven through the sound bus (the GPIO stand-in):
its scene on screen, the JPEG images included, and the videos its sound commands start."""

import os
import time

import cftbl_fixtures as fx
import harness
from harness import check, near

STROBE = 5
# The registration keys in table order (bank x 256 + sound).
KEYS = [4, 6, 8, 66, 176, 255, 156, 153, 75, 186, 9, 133, 134, 180, 67, 70, 72, 49, 174, 179,
        122 * 256 + 62, 1, 2, 3, 5, 11, 12]
BLACK = (0, 0, 0)


def cftbl_box(ctx, config="width=0\nheight=0\n", **options):
    # No remote server: its port may be taken by another program on this machine.
    return ctx.sandbox(config=config + "remote_port=0\n", game="cftbl",
                       sound_bus_strobe=STROBE, sound_bus=[], board=False, aux=False, **options)


def shows(x, y, rgb, tolerance=12):
    return lambda image: near(image.pixel(x, y), rgb, tolerance)


def wait_clip(box, folder, after=0, timeout=10):
    """Waits for a player start, at or after run index after, given the folder's clip."""
    deadline = time.monotonic() + timeout
    while True:
        runs = box.player_runs()[after:]
        for i, run in enumerate(runs, after):
            if run["argv"][-1] == fx.clip(folder):
                return i, run
        if time.monotonic() > deadline:
            raise harness.ScenarioFailure("no player for %s; started: %r"
                                          % (folder, [r["argv"][-1] for r in runs]))
        time.sleep(0.02)


def scenario_scene_and_sound_commands(ctx):
    with cftbl_box(ctx, config="width=0\nheight=0\nshow_grid=1\n", player="exit") as box:
        box.start_to_loop()
        lines = box.stdout_lines()
        init = lines.index("CFTBLGame::Init")
        added = [l for l in lines[init:] if l.startswith("Added callback at index ")]
        check(added == ["Added callback at index %d" % k for k in KEYS],
              "the 27 registrations in table order: %r" % added)
        check(lines.index("CFTBL Init done") < lines.index("Game init complete"), "Init ends")
        check(not any(l.startswith("Could not load") for l in lines), "every image loads")
        check(not any("JPEG" in l for l in box.stderr_lines()), "JPEG support is there")
        box.wait_stdout("^Sound bus reader started on GPIO line %d$" % STROBE)
        grid = fx.colour("vantol-grid.png")
        box.wait_screen("the grid", shows(900, 700, grid))

        # The KISS overlay over its JPEG gradient, then the fade to black and back.
        box.bus(0x43)
        image = box.wait_screen("the KISS letters", lambda i: near(i.pixel(550, 300), fx.colour(
            "Events/Kiss/kiss-i.png")) and near(i.pixel(550, 480), fx.colour(
                "Events/Kiss/kiss-s.png")))
        # Between the rows of the letters, which fly in from the right.
        check(near(image.pixel(900, 390), fx.colour("Events/Kiss/kiss_gradient_bg.jpg"), 12),
              "the JPEG gradient behind the letters: %r" % (image.pixel(900, 390),))
        box.wait_screen("the black cover", shows(900, 700, BLACK, 40))
        box.wait_screen("the grid again", shows(900, 700, grid))

        # One byte 0x3e is sound 62 of bank 0, which starts nothing; 7a 3e is (62, 122).
        mark = len(box.stdout_lines())
        box.bus(0x3E)
        box.wait_stdout("^Callback index triggered = 62$", start=mark)
        box.bus(0x7A, 0x3E)
        box.wait_stdout("^Callback index triggered = 31294$", start=mark)
        box.wait_stdout("^Starting whirlpool animation$", start=mark)
        check(box.stdout_lines()[mark:].count("Starting whirlpool animation") == 1,
              "only the two-byte command starts the whirlpool")
        box.wait_screen("the JPEG whirlpool",
                    shows(200, 100, fx.colour("Events/Whirlpool/whirlpool.jpg")))
        # Quiet for 6 s, it ends into the multiball video.
        box.wait_stdout("^Ending whirlpool mode$", timeout=15)
        stamps = {line: t for t, line in box.stdout_timed()[mark:]}
        turned = stamps["Ending whirlpool mode"] - stamps["Starting whirlpool animation"]
        check(turned >= 5.0, "the whirlpool turned three times first (%.1f s)" % turned)
        wait_clip(box, "Modes/Multiball")
        box.wait_screen("the grid where the whirlpool was", shows(200, 100, grid))

        # Left and right bubbles cross over the grid.
        box.bus(0x85, 0x86)

        # Blue on the left row, red on the right one: nothing else on screen has them.
        def bubbles(image):
            row_left = [image.pixel(x, 150) for x in range(0, 1366, 8)]
            row_right = [image.pixel(x, 550) for x in range(0, 1366, 8)]
            return (any(p[2] > 150 and p[0] < 40 for p in row_left)
                    and any(p[0] > 150 and p[2] < 40 for p in row_right))
        box.wait_screen("both sides' bubbles", bubbles, timeout=5)

        # Videos: a snack bar, then a jackpot that leads back to multiball 7.5 s later.
        count = len(box.player_runs())
        box.bus(0x04)
        wait_clip(box, "Modes/SnackBar", count)
        box.bus(0x9C)
        jackpot_index, jackpot = wait_clip(box, "Events/Jackpot", count)
        _, back = wait_clip(box, "Modes/Multiball", jackpot_index + 1, timeout=20)
        # 7.5 s in the program's clock; the player starts may lag the sound commands a little.
        check(back["t"] - jackpot["t"] >= 6.0, "multiball came back %.1f s after the jackpot"
              % (back["t"] - jackpot["t"]))
        box.wait_stdout("^Resuming multiball video$")

        box.key("Escape")
        check(box.wait_exit() == 0, "Escape ends with exit code 0")
        check(box.stderr_lines() == [], "nothing on stderr: %r" % box.stderr_lines()[:5])


def scenario_a_mode_video_until_its_end_of_mode_sound(ctx):
    with cftbl_box(ctx, player="sleep") as box:
        box.start_to_loop()
        box.bus(0x06)
        _, run = wait_clip(box, "Modes/Multiball")
        check(run["argv"][-3:-1] == ["--layer", "1000"], "the main video layer: %r" % run["argv"])
        # A KISS letter while a video plays shows nothing.
        box.bus(0x46)
        box.wait_stdout("^Callback index triggered = 70$")
        # The end-of-mode sound stops the multiball video; a letter then shows the overlay.
        box.bus(0x01)
        box.wait_stdout("^Callback index triggered = 1$")
        wait_until_gone(run["pid"])
        box.bus(0x46)
        box.wait_screen("the KISS overlay after the stop",
                    shows(900, 390, fx.colour("Events/Kiss/kiss_gradient_bg.jpg")))
        check(len(box.player_runs()) == 1, "no other video: %r" % box.player_runs())
        box.key("Escape")
        check(box.wait_exit() == 0, "Escape ends with exit code 0")


def wait_until_gone(pid, timeout=10):
    deadline = time.monotonic() + timeout
    while True:
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return
        if time.monotonic() > deadline:
            raise harness.ScenarioFailure("player %d still runs" % pid)
        time.sleep(0.02)


if __name__ == "__main__":
    harness.main([
        scenario_scene_and_sound_commands,
        scenario_a_mode_video_until_its_end_of_mode_sound,
    ])
