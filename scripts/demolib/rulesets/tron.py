"""TRON: the simulated controller board reports screens of the machine's display (watch hits);
the rule set answers with looping mode videos, one-shot event clips, sliding alerts, lamp
shows and motor moves."""

import tron_fixtures
import tron_watches

NAME = "tron"
TITLE = "TRON"
CONFIG = "width=0\nheight=0\n"
SANDBOX = {"board": True, "aux": True}
# The script starts once the program has sent the board all its watches.
READY = ("watches", len(tron_watches.WATCHES))
# Program lines the record shows.
LOG_LINES = r"^\[EVENT\] "

ALERT_LABELS = {
    "Modes/QuorraMultiball/ball_added.png": "BALL ADDED",
    "Modes/Clu/clu_hit.png": "CLU HIT",
    "Events/ExtraBall/extra_ball_lit.png": "EXTRA BALL LIT",
    "Modes/Gem/gem_shot_made.png": "GEM SHOT MADE",
    "Modes/QuorraMultiball/quorra_hit.png": "QUORRA HIT",
    "Events/Recognizer/recognizer_hit.png": "RECOGNIZER HIT",
    "Events/Zen/zen.png": "ZEN",
    "Events/SuperPops/superpops.png": "SUPER POPS",
    "Events/ZuseSpotted/zusespotted.png": "ZUSE SPOTTED",
    "Events/TronTargetSpotted/targetspotted.png": "TARGET SPOTTED",
}


def _clip_name(folder):
    """"Modes/QuorraMultiball" -> "quorra_multiball.mp4"."""
    last = folder.rsplit("/", 1)[-1]
    out = ""
    for i, c in enumerate(last):
        if c.isupper() and i and (last[i - 1].islower() or last[i - 1].isdigit()):
            out += "_"
        out += "_" if c == "_" else c.lower()
    return out.replace("__", "_") + ".mp4"


# Mode videos loop; event clips play once.
CLIPS = [(folder + "/" + _clip_name(folder), 6.0 if folder.startswith("Modes/") else 3.0)
         for folder in tron_fixtures.VIDEO_FOLDERS]
IMAGES = ([(path, (440, 130), ALERT_LABELS[path], colour)
           for path, colour in tron_fixtures.ALERT_IMAGES.items()]
          + [(path, (240, 90), "LOGO", (60, 60, 60)) for path in tron_fixtures.LOGO_IMAGES])



def hit(at, name):
    """A script step that hits the one watch of that name."""
    checksums = [w[5] for w in tron_watches.WATCHES if w[0] == name]
    if len(checksums) != 1:
        raise KeyError("%d watches named %r" % (len(checksums), name))
    return (at, "hit", checksums[0], name)


# (seconds after the board has the watches, step, ...): "hit" checksum and watch name,
# "shot" caption, "end".
SCRIPT = [
    (0.8, "shot", "Start: the gameplay video loops in the player's window (layer 1000) under "
                  "the scene, whose red v1.2 shows for 5 s"),
    hit(1.0, "Ball added"),
    hit(1.3, "Quorra shot hit"),
    (2.6, "shot", "Two shots: their alerts slide in over the gameplay video, Ball added on the "
                  "left, Quorra hit on the right"),
    hit(3.0, "Quorra multiball start"),
    (4.4, "shot", "Quorra multiball: its video replaces the gameplay one (layer 1001); it is "
                  "started without keep-rendering, so the scene stays as last drawn"),
    hit(5.5, "Quorra jackpot"),
    hit(6.5, "LCMB start"),
    hit(7.5, "ZEN"),
    hit(7.7, "Recognizer hit"),
    (9.0, "shot", "Light cycle multiball: its mode video (layer 1002) with the scene drawn "
                  "over it again: ZEN on the right, Recognizer hit on the left (the Quorra "
                  "jackpot clip played at layer 900, under the main video)"),
    hit(10.5, "Bonus Begin"),
    (12.0, "shot", "End of ball: every mode is cleared and the gameplay video is back "
                   "(layer 1003)"),
    (12.8, "end"),
]
