"""The display-map rule set through the shipped binary: sound commands from the GPIO stand-in
start the videos the display map names, and the sound-call overlay is drawn over them."""

import os
import re
import time

import harness
import tron_fixtures
from harness import check, near

PLAYER = "/usr/bin/omxplayer"
ASSETS = "/boot/assets/"
STROBE = 5
RED = (255, 0, 0)
GREEN = (0, 255, 0)
# Every mapped command is debounced until the program's tick reaches this.
DEBOUNCE_MS = 8000

# Its folders are two of the generated asset tree, one clip in each.
DISPLAY_MAP = """# sound|folder|mode|interject|name
48 | Events/ExtraBall | 0 | 1 | Extra Ball
31248|Modes/Clu|1|0|Clu Mode
oops|Modes/Clu|0|0|Bad
49|Modes/Clu
"""

REGISTRATIONS = [
    "Registered sound call 48", "   Directory: Events/ExtraBall", "   Selection Mode: 0",
    "   Interject: 1", "   Pretty Name: ExtraBall", "",
    "Registered sound call 31248", "   Directory: Modes/Clu", "   Selection Mode: 1",
    "   Interject: 0", "   Pretty Name: CluMode", "",
]

BAD_LINES = [
    "Invalid line: oops|Modes/Clu|0|0|Bad",
    "Expected a decimal number within int range in piece 1 (sound number), got oops",
    "Invalid line: 49|Modes/Clu",
    "Expected 5 elements in line, got 2",
]


def clip(folder):
    return ASSETS + folder + "/" + tron_fixtures.CLIP_NAME


def interjected(folder):
    return [PLAYER, "-n", "-1", "--no-osd", "--fps", "30", "--layer", "900", clip(folder)]


def looping(folder, layer):
    return [PLAYER, "--loop", "-n", "-1", "--no-osd", "--fps", "30", "--win", "0,0,1280,544",
            "--aspect-mode", "stretch", "--orientation", "0", "--threshold", "0",
            "--video_fifo", "1", "--layer", str(layer), clip(folder)]


def row_pixels(image, row, colour):
    """Pixels of that colour in the band of one overlay row that no other row reaches into."""
    return sum(1 for y in range(row * 24 + 6, row * 24 + 22) for x in range(0, 400)
               if near(image.pixel(x, y), colour, 40))


def wait_overlay(box, rows, timeout=10):
    """Waits for a screenshot whose overlay rows show the colours given (None: nothing there)."""
    deadline = time.monotonic() + timeout
    while True:
        image = box.screenshot()
        counts = [(row_pixels(image, i, RED), row_pixels(image, i, GREEN))
                  for i in range(len(rows))]
        shown = all((red >= 30 if want == RED else red == 0)
                    and (green >= 30 if want == GREEN else green == 0)
                    for (red, green), want in zip(counts, rows))
        if shown:
            return image
        if time.monotonic() > deadline:
            raise harness.ScenarioFailure("overlay rows %r: red and green pixels %r"
                                          % (rows, counts))
        time.sleep(0.1)


def sound_lines(box, number, start=0):
    return [(i, l) for i, l in enumerate(box.stdout_lines()) if i >= start
            and l.startswith("Sound %d playing " % number)]


def wait_sound_line(box, number, count=1, start=0, timeout=10):
    deadline = time.monotonic() + timeout
    while True:
        got = sound_lines(box, number, start)
        if len(got) >= count:
            return got[count - 1]
        if time.monotonic() > deadline:
            raise harness.ScenarioFailure("%d \"Sound %d playing\" lines expected, saw %d"
                                          % (count, number, len(got)))
        time.sleep(0.02)


def wait_past_debounce(box):
    """The program's tick is past DEBOUNCE_MS once that long has gone by since it printed
    "Entering run loop", since its clock started before that."""
    read_at = next(t for t, line in box.stdout_timed() if line == "Entering run loop")
    left = read_at + DEBOUNCE_MS / 1000.0 + 0.2 - time.monotonic()
    if left > 0:
        time.sleep(left)


def scenario_display_map_drives_videos_and_the_overlay(ctx):
    config = "width=0\nheight=0\nsoundcalldumps=1\nremote_port=0\n"
    with ctx.sandbox(config=config, game="custom", sound_bus_strobe=STROBE, board=False,
                     aux=False, sound_bus=[0x30]) as box:
        with open(os.path.join(box.work_dir, "displaymap.txt"), "w") as f:
            f.write(DISPLAY_MAP)
        box.start_to_loop()
        lines = box.stdout_lines()
        at = lines.index("Initializing game...")
        check(lines[at + 1:at + 1 + len(REGISTRATIONS)] == REGISTRATIONS,
              "registration lines: %r" % lines[at + 1:at + 14])
        check(lines[at + 1 + len(REGISTRATIONS)] == "Game init complete", "then init ends")
        check([l for l in box.stderr_lines() if l in BAD_LINES] == BAD_LINES,
              "bad lines reported and skipped: %r" % box.stderr_lines())
        box.wait_stdout("^Sound bus reader started on GPIO line %d$" % STROBE)

        # Before tick 8000 every mapped command is debounced.
        _, early = wait_sound_line(box, 48)
        check(early == "Sound 48 playing ", "an early command only logs: %r" % early)
        wait_past_debounce(box)
        check(box.player_runs() == [], "no player started before tick 8000")

        mark = len(box.stdout_lines())
        box.bus(0x30)
        _, hit = wait_sound_line(box, 48, start=mark)
        check(hit.startswith("Sound 48 playing (HIT) ExtraBall Getting random file in dir "
                             "/boot/assets/Events/ExtraBall"), "a hit: %r" % hit)
        box.wait_stdout(r"^ Interject=1 Loop=0$", start=mark)
        run = box.wait_player_runs(1)[0]
        check(run["argv"] == interjected("Events/ExtraBall"), "interjected: %r" % run["argv"])

        mark = len(box.stdout_lines())
        box.bus(0x7A, 0x10)
        _, hit = wait_sound_line(box, 31248, start=mark)
        check(hit.startswith("Sound 31248 playing (HIT) CluMode   clip.mp4"), "loop: %r" % hit)
        box.wait_stdout(r"^State=0 Sequential=/boot/assets/Modes/Clu/clip.mp4\[\d+\] Got video "
                        r"play request", start=mark)
        run = box.wait_player_runs(2)[1]
        check(run["argv"] == looping("Modes/Clu", 100), "looping: %r" % run["argv"])

        # The same number again within 8 s: only its line; then an unmapped number.
        mark = len(box.stdout_lines())
        box.bus(0x30, 0x22)
        index, repeat = wait_sound_line(box, 48, start=mark)
        check(repeat == "Sound 48 playing ", "a debounced repeat: %r" % repeat)
        wait_sound_line(box, 34, start=mark)
        box.wait_stdout(r"^Callback index triggered = 34$", start=mark)
        after = box.stdout_lines()[index:]
        check(not any("Interjecting video" in l or "(HIT)" in l for l in after),
              "nothing played after the repeat: %r" % after)
        check(len(box.player_runs()) == 2, "two players in all")

        # The overlay stays drawn over the looping video: System ready, two hits, the unmapped
        # number, and no line for the repeat.
        wait_overlay(box, [RED, GREEN, GREEN, RED, None])

        mark = len(box.stdout_lines())
        box.key("Escape")
        check(box.wait_exit() == 0, "Escape ends with exit code 0")
        box.stdout_index("^Sound bus reader stopped$", mark)
        check(not any("terminate" in l for l in box.stderr_lines()), "%r" % box.stderr_lines())


def scenario_without_map_or_overlay_only_system_ready_is_drawn(ctx):
    with ctx.sandbox(game="custom", sound_bus_strobe=STROBE, board=False, aux=False,
                     sound_bus=[0x22, 0x7A, 0x10]) as box:
        box.start_to_loop()
        check("No display map found in displaymap.txt - nothing to load" in box.stdout_lines(),
              "the missing map's line")
        wait_sound_line(box, 34)
        _, line = wait_sound_line(box, 31248)
        check(line == "Sound 31248 playing ", "an unmapped number only logs: %r" % line)
        box.wait_stdout(r"^Callback index triggered = 31248$")
        wait_overlay(box, [RED, None])
        box.key("Escape")
        check(box.wait_exit() == 0, "Escape ends with exit code 0")
        check(box.player_runs() == [], "no player started")


if __name__ == "__main__":
    harness.main([
        scenario_display_map_drives_videos_and_the_overlay,
        scenario_without_map_or_overlay_only_system_ready_is_drawn,
    ])
