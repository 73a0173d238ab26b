"""The custom rule set: its display map (in the program's working directory) names a video
folder for each sound command number; the sound-call overlay lists the commands that came,
drawn over the videos."""

from . import sound_bus

NAME = "custom"
TITLE = "Custom (display map)"
CONFIG, SANDBOX, READY = sound_bus(NAME, config="soundcalldumps=1\n")
WORK_FILES = {"displaymap.txt": """# number|folder|mode (0 random, 1 in name order)|interject|name
48|Custom/Attract|1|0|Attract loop
49|Custom/Jackpot|0|1|Jackpot
31248|Custom/Multiball|0|0|Multiball
"""}
LOG_LINES = r"^Sound \d+ playing"

CLIPS = [
    ("Custom/Attract/attract_1.mp4", 6.0),
    ("Custom/Attract/attract_2.mp4", 6.0),
    ("Custom/Attract/attract_3.mp4", 6.0),
    ("Custom/Jackpot/jackpot_a.mp4", 3.0),
    ("Custom/Jackpot/jackpot_b.mp4", 3.0),
    ("Custom/Multiball/multiball.mp4", 6.0),
]
IMAGES = []

# (seconds after the sound bus reader started, step, ...): "sound" bus bytes and what they
# are, "shot" caption, "end". Every mapped number is held back for the program's first 8 s
# and for 8 s after it played.
SCRIPT = [
    (1.0, "sound", [0x22], "34, not in the display map"),
    (2.0, "sound", [0x30], "48, too early: held back in the program's first 8 s"),
    (3.2, "shot", "Before 8 s: the overlay at the top left lists System ready and the unmapped "
                  "34 in red; 48 came too early and left no line"),
    (8.5, "sound", [0x30], "48: Attract loop"),
    (10.0, "shot", "48: the first clip of Custom/Attract loops in the window 0,0,1280,544 "
                   "(layer 100); the overlay, drawn over it, adds a green line"),
    (10.5, "sound", [0x31], "49: Jackpot"),
    (11.8, "shot", "49: a Custom/Jackpot clip is interjected over the whole screen at layer "
                   "900, in front of the main video; the overlay stays on top"),
    (14.0, "sound", [0x7A, 0x10], "31248 (bank 122, sound 16): Multiball"),
    (14.5, "sound", [0x30], "48 again within 8 s: held back"),
    (15.8, "shot", "31248 (bytes 7A 10): Custom/Multiball replaces the main video one layer "
                   "higher (101); the repeated 48 within 8 s left no line"),
    (17.2, "sound", [0x30], "48 again, 8 s after it played"),
    (18.7, "shot", "48 again after 8 s: the next clip of Custom/Attract in name order "
                   "(layer 102)"),
    (19.2, "end"),
]
