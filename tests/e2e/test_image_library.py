"""Start-up and the image library's formats: PNG is required, JPEG wanted. A preloaded stand-in
(tests/tools/ImageInit/ImageInitStandIn.cpp) makes the library report a format as missing."""

import harness
from harness import check

STAND_IN = "libImageInitStandIn.so"
PNG_MISSING = "^Could not initialize SDL image library"
JPEG_MISSING = "^Could not initialize JPEG support of the SDL image library"


def box_without(ctx, formats):
    stand_in = harness.find_file(ctx.build_dir, STAND_IN)
    return ctx.sandbox(game="cftbl", board=False, aux=False, preload=[stand_in],
                       env={"PD_IMG_WITHOUT": formats})


def scenario_without_png_start_up_ends_with_code_4(ctx):
    for formats in ("png", "png,jpg"):
        with box_without(ctx, formats) as box:
            box.start()
            code = box.wait_exit()
            check(code == 4, "without %s: exit code %s" % (formats, code))
            box.wait_stderr(PNG_MISSING, timeout=1)
            check("Entering run loop" not in box.stdout_lines(), "no run loop")


def scenario_without_jpeg_start_up_says_so_and_runs(ctx):
    with box_without(ctx, "jpg") as box:
        box.start_to_loop()
        errors = box.stderr_lines()
        check(len([l for l in errors if l.startswith("Could not initialize")]) == 1
              and any(l.startswith(JPEG_MISSING[1:]) for l in errors),
              "one line about JPEG: %r" % errors)
        unloaded = [l for l in box.stdout_lines() if l.startswith("Could not load ")]
        check(unloaded == ["Could not load /boot/assets/Events/Whirlpool/whirlpool.jpg",
                           "Could not load /boot/assets/Events/Kiss/kiss_gradient_bg.jpg"],
              "only the JPEG images stay unloaded: %r" % unloaded)
        box.key("Escape")
        check(box.wait_exit() == 0, "Escape ends with exit code 0")


def scenario_with_both_formats_nothing_is_said(ctx):
    with box_without(ctx, "") as box:
        box.start_to_loop()
        box.key("Escape")
        check(box.wait_exit() == 0, "Escape ends with exit code 0")
        check(not any("image library" in l for l in box.stderr_lines()),
              "no line about the image library: %r" % box.stderr_lines())
        check("CFTBL Init done" in box.stdout_lines(), "the CFTBL rule set ran")
        check(not any(l.startswith("Could not load ") for l in box.stdout_lines()),
              "every image loads, the JPEG ones included")


if __name__ == "__main__":
    harness.main([
        scenario_without_png_start_up_ends_with_code_4,
        scenario_without_jpeg_start_up_says_so_and_runs,
        scenario_with_both_formats_nothing_is_said,
    ])
