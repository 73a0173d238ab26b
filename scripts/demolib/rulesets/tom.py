"""TOM: sound commands on the sound bus start videos from the asset root, move the portal and
the curtain halves of the scene, and send six-byte frames to the expansion light controller
(a pseudo-terminal over /dev/ttyUSB0 here), shown as they arrive. Only bank-0 commands can be
framed as bus bytes, so the rule set's bank-2 commands (game start, metamorphosis, ...) do not
come up here."""

from . import sound_bus

NAME = "tom"
TITLE = "TOM"
CONFIG, SANDBOX, READY = sound_bus(NAME, light=True)
LOG_LINES = r"^\*\*\* |^SHOOT THE TRUNK!$|^Spirit cards started!$"

CLIPS = [(name, 5.0) for name in (
    "metamorphosis.mp4", "shoot_lock.mp4", "jackpot.mp4", "levitating_woman_comp.mp4",
    "bonus_x.mp4", "shoot_trunk.mp4", "spirit_cards_final.mp4")]
IMAGES = [
    ("portal.png", (400, 400), "PORTAL", "disc"),
    ("mm_curtainhalf.png", (512, 768), "CURTAIN HALF", "curtain"),
]

# (seconds after the sound bus reader started, step, ...): "sound" bus bytes and what they
# are, "shot" caption, "end".
SCRIPT = [
    (1.0, "sound", [0x07], "Game over (7, 0)"),
    (2.3, "shot", "Game over: the curtain halves slide in from both edges while they fade; "
                  "the light controller gets lights off, then effect 3 in red"),
    (4.0, "sound", [0x39], "Jackpot (57, 0)"),
    (5.4, "shot", "Jackpot: jackpot.mp4 plays once in the window 0,0,1280,390 (layer 1000); "
                  "light effect 3 in red"),
    (7.0, "sound", [0x97], "Bonus X (151, 0)"),
    (8.4, "shot", "Bonus X: bonus_x.mp4 replaces it one layer higher (1001)"),
    (10.0, "sound", [0x34], "Basement selected (52, 0): effect 4 while the controller is busy"),
    (11.0, "sound", [0x0D], "Ball ended (13, 0)"),
    (19.0, "sound", [0x34], "Basement selected (52, 0) again, the controller idle"),
    (20.0, "sound", [0xC8], "Shoot the trunk (200, 0)"),
    (21.4, "shot", "Shoot the trunk: shoot_trunk.mp4, at layer 1001 as the ball end stopped "
                   "the last video instead of replacing it; light effect 3 in magenta"),
    (28.6, "shot", "Attract, 25 s after the game over: the portal fades in and turns over the "
                   "empty screen"),
    (31.6, "end"),
]
