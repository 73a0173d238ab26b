"""What the shipped binary draws: the boot scene's background image and version text."""

import harness
from harness import check, near

RED = (255, 0, 0)


def count_near(image, box, colour):
    x0, y0, x1, y1 = box
    return sum(1 for y in range(y0, y1) for x in range(x0, x1)
               if near(image.pixel(x, y), colour, 40))


def scenario_screenshot_shows_background_and_version(ctx):
    # The gameplay video would switch the background off (keep-rendering stays set), so its
    # folder is empty here and no video starts.
    with ctx.sandbox(config="width=0\nheight=0\nbgimage=%s\n" % harness.BACKGROUND,
                     empty_folders=["Modes/Gameplay"]) as box:
        box.start_to_loop()
        shown = None
        for _ in range(50):
            image = box.screenshot()
            if near(image.pixel(600, 400), harness.BG_LEFT):
                shown = image
                break
        check(shown is not None, "the background is drawn")
        image = shown
        check((image.width, image.height) == harness.SCREEN, "full-screen window")
        for x, y in ((200, 300), (600, 700), (682, 10)):
            check(near(image.pixel(x, y), harness.BG_LEFT), "left half at %d,%d" % (x, y))
        for x, y in ((700, 300), (1300, 700), (1365, 767)):
            check(near(image.pixel(x, y), harness.BG_RIGHT), "right half at %d,%d" % (x, y))
        red = count_near(image, (0, 0, 80, 30), RED)
        check(red >= 30, "the red version text in the top left corner (%d red pixels)" % red)
        check(count_near(image, (0, 40, 80, 80), RED) == 0, "and nothing red below it")
        check(not box.player_runs(), "no video player started")
        box.key("Escape")
        check(box.wait_exit() == 0, "exit code 0")


if __name__ == "__main__":
    harness.main([scenario_screenshot_shows_background_and_version])
