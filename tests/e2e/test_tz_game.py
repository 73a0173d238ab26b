"""The TZ rule set through the shipped binary: game=tz, sound commands on the GPIO stand-in's
bus, the attract scene and a mode's scene on the screen, a mode's video through the recording
player, Escape ending the run."""

import os

import harness
from harness import check

STROBE = 5
ASSETS = "/boot/assets/"
BAND = (1280, 390)
# The last of the 44 registrations, (69, 122).
LAST_REGISTRATION = "^Added callback at index %d$" % (122 * 256 + 69)

# Sound commands as the bus carries them: bank 0 is the one byte of the sound, bank 122 (0x7A,
# "z") leads a two-byte command.
START_SPIRAL = [22]
END_OLDEST_MODE = [0x7A, 17]
START_CLOCK_CHAOS = [0x7A, 80]
BALL_END = [55]


def is_star(rgb):
    r, g, b = rgb
    return r > 40 and g > 40 and abs(r - g) < 40 and b < 40


def is_white(rgb):
    return all(c > 200 for c in rgb)


def count(image, box, test, step):
    x0, y0, x1, y1 = box
    return sum(1 for y in range(y0, y1, step) for x in range(x0, x1, step)
               if test(image.pixel(x, y)))


def gone(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return True
    return False


def scenario_scene_modes_and_videos_from_the_sound_bus(ctx):
    # No remote server, so that its port cannot put a line on stderr.
    with ctx.sandbox(config="width=0\nheight=0\nremote_port=0\n", game="tz",
                     sound_bus_strobe=STROBE, sound_bus=[], board=False, aux=False,
                     player="sleep") as box:
        box.start_to_loop(timeout=20)
        box.wait_stdout("^Sound bus reader started on GPIO line %d$" % STROBE)
        lines = box.stdout_lines()
        registrations = [l for l in lines if l.startswith("Added callback at index ")]
        check(len(registrations) == 44, "44 registrations: %r" % registrations)
        box.wait_stdout(LAST_REGISTRATION)
        check(not any("No rule set" in l for l in box.stderr_lines()), "the build has tz")

        # The attract scene: yellow stars in the black band, nothing below it.
        image = box.wait_screen("stars in the band",
                            lambda im: count(im, (0, 0) + BAND, is_star, 2) > 20)
        check((image.width, image.height) == harness.SCREEN, "full-screen window")
        check(count(image, (0, 0) + BAND, is_white, 4) == 0, "no white in the attract band")
        below = count(image, (0, BAND[1] + 10, harness.SCREEN[0], harness.SCREEN[1]),
                      lambda rgb: max(rgb) > 30, 4)
        check(below == 0, "nothing drawn below the band (%d pixels)" % below)
        check(box.player_runs() == [], "no video at start")

        # The spiral mode's white band, and its end by the oldest-mode command.
        box.bus(*START_SPIRAL)
        box.wait_stdout("^SPIRAL STARTED$")
        box.wait_screen("the spiral's white band",
                    lambda im: all(is_white(im.pixel(x, y))
                                   for x, y in ((10, 10), (640, 200), (1270, 380))))
        box.bus(*END_OLDEST_MODE)
        box.wait_stdout("^Spiral ended 2$")
        box.wait_screen("the stars back without the white band",
                    lambda im: count(im, (0, 0) + BAND, is_white, 4) == 0
                    and count(im, (0, 0) + BAND, is_star, 2) > 20)

        # A video mode: its looping clip on the first player layer, stopped at the ball's end.
        box.bus(*START_CLOCK_CHAOS)
        run = box.wait_player_runs(1)[0]
        argv = run["argv"]
        check(argv[1] == "--loop", "the mode video loops: %r" % argv)
        check(argv[-1] == ASSETS + "Modes/ClockChaos/clip.mp4", "clip: %r" % argv)
        check(argv[argv.index("--layer") + 1] == "10501", "first main layer: %r" % argv)
        check(argv[argv.index("--win") + 1] == "0,0,1280,390", "the band's window: %r" % argv)
        box.bus(*BALL_END)
        box.wait_stdout("^CC ended 2$")
        box.wait_stdout("^Ballend routine end$")
        harness.wait_until("the mode's player is stopped", lambda: gone(run["pid"]) or None,
                           step=0.05)
        order = [l for l in box.stdout_lines()
                 if l in ("Ballend routine begin", "CC ended", "CC ended 2",
                          "Ballend clearing mode stack", "Ballend stopping video",
                          "Ballend routine end")]
        check(order == ["Ballend routine begin", "CC ended", "CC ended 2",
                        "Ballend clearing mode stack", "Ballend stopping video",
                        "Ballend routine end"], "ball end in order: %r" % order)

        box.key("Escape")
        check(box.wait_exit() == 0, "Escape ends with exit code 0")
        check(box.stderr_lines() == [], "nothing on stderr: %r" % box.stderr_lines())


if __name__ == "__main__":
    harness.main([scenario_scene_modes_and_videos_from_the_sound_bus])
