"""The TRON demo (scripts/demo.py's run) through the shipped binary: the demo's player plays
the clips the program starts, with ffplay, in the windows the program asks for, and keeps the
recording of every start; the run ends with exit code 0 and a contact sheet."""

import os
import shutil
import sys
import tempfile
import time

import harness
from harness import check, near

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "scripts"))
from demolib import assets, runner  # noqa: E402
from demolib.rulesets import tron  # noqa: E402

GAMEPLAY = "Modes/Gameplay/gameplay.mp4"
QUORRA = "Modes/QuorraMultiball/quorra_multiball.mp4"
JACKPOT = "Events/QuorraMultiballJackpot/quorra_multiball_jackpot.mp4"
# Colours come back through the clip's YUV encoding and ffplay's conversion a little changed.
TOLERANCE = 32
# Share of sample points of the screen that must show the clip's colour (its text boxes and
# the scene cover the rest).
SHARE = 0.6
GRID = (16, 9)


def main_video(path, layer):
    return ["/usr/bin/omxplayer", "--loop", "-n", "-1", "--no-osd", "--fps", "30", "--win",
            "0,0,1366,768", "--aspect-mode", "stretch", "--orientation", "0", "--threshold",
            "0", "--video_fifo", "1", "--layer", str(layer), "/boot/assets/" + path]


def interjected(path):
    return ["/usr/bin/omxplayer", "-n", "-1", "--no-osd", "--fps", "30", "--layer", "900",
            "/boot/assets/" + path]


def share_of(image, colour):
    points = [(image.width * (i + 0.5) / GRID[0], image.height * (j + 0.5) / GRID[1])
              for i in range(GRID[0]) for j in range(GRID[1])]
    hits = sum(1 for x, y in points if near(image.pixel(int(x), int(y)), colour, TOLERANCE))
    return hits / float(len(points))


def wait_for_colour(box, colour, timeout=20):
    """Waits for a screenshot mostly of the colour; returns the share seen."""
    deadline = time.monotonic() + timeout
    best = 0.0
    while True:
        share = share_of(box.screenshot(), colour)
        best = max(best, share)
        if share >= SHARE:
            return share
        if time.monotonic() > deadline:
            raise harness.ScenarioFailure("no screenshot of the colour %r within %.0f s: at "
                                          "best %.0f%% of the points" % (colour, timeout,
                                                                         best * 100))
        time.sleep(0.2)


class Lines:
    """The demo's output, kept and passed on."""

    def __init__(self):
        self.text = ""

    def write(self, text):
        self.text += text
        sys.stdout.write(text)

    def flush(self):
        sys.stdout.flush()


def scenario_tron_demo_plays_its_clips(ctx):
    for tool in runner.TOOLS:
        if shutil.which(tool) is None:
            raise harness.Skip("the demo needs %s" % tool)
    colours = assets.clip_colours(tron.CLIPS)
    seen = {}

    def on_ready(box):
        # The program starts the gameplay video in its initialisation: the player's window
        # shows the clip's colour through the transparent scene.
        seen["gameplay"] = wait_for_colour(box, colours[GAMEPLAY])
        run = box.wait_player_runs(1)[0]
        check(run["argv"] == main_video(GAMEPLAY, 1000), "first start: %r" % run["argv"])

    out_dir = tempfile.mkdtemp(prefix="pd-demo-test-")
    try:
        lines = Lines()
        code, sheet, record = runner.run(ctx, tron, ctx.build_dir, on_ready=on_ready,
                                         out=lines, out_dir=out_dir)
        check(code == 0, "the demo's program ended with %d" % code)
        check("gameplay" in seen, "the program became ready")
        argvs = [run["argv"] for run in record.runs]
        check(argvs[:2] == [main_video(GAMEPLAY, 1000), main_video(QUORRA, 1001)],
              "the first two starts: %r" % argvs[:2])
        check(interjected(JACKPOT) in argvs, "the jackpot clip was interjected: %r" % argvs)
        check(all(set(run) == {"t", "pid", "argv", "fds"} and 0 in run["fds"]
                  for run in record.runs), "every start recorded: %r" % record.runs)
        last = lines.text.rstrip("\n").split("\n")[-1]
        check(last == "Contact sheet: " + sheet, "the last line names the sheet: %r" % last)
        with open(sheet, "rb") as f:
            check(f.read(8) == b"\x89PNG\r\n\x1a\n", "the contact sheet is a PNG")
        shots = sorted(os.listdir(os.path.join(out_dir, "demo", "tron")))
        check(len(shots) == sum(1 for step in tron.SCRIPT if step[1] == "shot"),
              "a screenshot at every moment of the script: %r" % shots)
    finally:
        shutil.rmtree(out_dir, ignore_errors=True)


if __name__ == "__main__":
    harness.main([scenario_tron_demo_plays_its_clips])
