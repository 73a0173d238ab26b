"""One module per rule set: its sandbox, its generated assets and its script of events.

A module gives NAME, TITLE, CONFIG (DisplayConfig.txt), SANDBOX (the sandbox's options),
READY (what the script waits for), LOG_LINES, CLIPS, IMAGES and SCRIPT, and WORK_FILES (files
for the program's working directory) when it needs any. The asset trees of the end-to-end
tests (tests/e2e/*_fixtures.py) name the folders and clips the rule sets look for."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "tests", "e2e"))

# The sound bus's strobe line in the demo's sandboxes.
STROBE = 5


def sound_bus(game, config="", **sandbox):
    """CONFIG, SANDBOX and READY of a rule set driven by the sound bus: no board, no remote
    server, config lines of its own before the server's, and sandbox options of its own. The
    script starts once the program reads the bus."""
    return ("width=0\nheight=0\n" + config + "remote_port=0\n",
            dict({"game": game, "board": False, "aux": False, "sound_bus_strobe": STROBE,
                  "sound_bus": []}, **sandbox),
            ("stdout", r"^Sound bus reader started on GPIO line %d$" % STROBE))


def folder_clip(folder):
    """The demo's clip in a video folder, named after the folder: "Events/Jackpot" ->
    "Events/Jackpot/jackpot.mp4"."""
    return folder + "/" + folder.rsplit("/", 1)[-1].lower() + ".mp4"
