"""CFTBL: sound commands on the sound bus start videos from its folders and drive a small scene
laid out for 1024 x 768: sling bubbles, a turning whirlpool (a JPEG image), and the KISS
overlay of four letters over a gradient (JPEG) and drifting hearts, closed by a fade to
black."""

import cftbl_fixtures

from . import folder_clip, sound_bus

NAME = "cftbl"
TITLE = "CFTBL"
CONFIG, SANDBOX, READY = sound_bus(NAME)
LOG_LINES = (r"^(Slings!|Starting whirlpool animation|Ending whirlpool mode|"
             r"Resuming multiball video|Jackpot scored, stopping current video|"
             r"Playing jackpot video|Creature found! Playing video)$|"
             r"^Callback index triggered = ")

SCREEN = (1024, 768)

CLIPS = [(folder_clip(folder), 6.0 if folder.startswith("Modes/") else 3.0)
         for folder in cftbl_fixtures.VIDEO_FOLDERS]

IMAGES = [
    ("loading.png", SCREEN, "LOADING", (10, 20, 120)),
    ("vantol-grid.png", SCREEN, "GRID", "banner"),
    ("Events/Slings/bubbles_left.png", (350, 300), "LEFT SLING", "bubbles"),
    ("Events/Slings/bubbles_right.png", (350, 300), "RIGHT SLING", "bubbles"),
    ("Events/Whirlpool/whirlpool.jpg", (1424, 1368), "WHIRLPOOL", "whirl"),
    ("Events/Kiss/kiss-k.png", (420, 150), "", ["letter", "K"]),
    ("Events/Kiss/kiss-i.png", (420, 150), "", ["letter", "I"]),
    ("Events/Kiss/kiss-s.png", (420, 150), "", ["letter", "S"]),
    ("Events/Kiss/kiss_gradient_bg.jpg", SCREEN, "KISS", "gradient"),
    ("Events/Kiss/heart-overlay.png", (1524, 1268), "HEARTS", "hearts"),
]

# (seconds after the sound bus reader started, step, ...): "sound" bus bytes and what they
# are, "shot" caption, "end". Its videos are main videos at layer 1000, under the scene, which
# is not drawn while they play.
SCRIPT = [
    (1.0, "sound", [0x9C], "Jackpot (156, 0)"),
    (2.4, "shot", "Jackpot: a clip of Events/Jackpot in the player's window 0,0,1280,390 "
                  "(layer 1000), under the scene, which draws nothing there"),
    (4.6, "sound", [0x85], "Left sling (133, 0)"),
    (4.9, "sound", [0x86], "Right sling (134, 0)"),
    (6.0, "shot", "Slings: the left and right bubbles cross the screen, at the top and at "
                  "y 400, fading to half"),
    (8.8, "shot", "7.5 s after the jackpot the multiball video follows (a clip of "
                  "Modes/Multiball)"),
    (15.0, "sound", [0x43], "KISS letter K (67, 0)"),
    (17.9, "shot", "KISS: the four letters fly in over the gradient (a JPEG) and the drifting "
                   "hearts; the K pulses"),
    (21.5, "shot", "KISS end, 5 s after it began: the black rectangle fades in over it"),
    (23.5, "sound", [0x7A, 0x3E], "Whirlpool (62, 122)"),
    (25.1, "shot", "Whirlpool: the whirlpool (a JPEG) turns backwards once every 2 s"),
    (26.0, "end"),
]
