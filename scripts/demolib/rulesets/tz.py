"""TZ: sound commands on the sound bus drive an attract scene (150 drifting stars, a comet, a
twinkle), mode scenes of scrolling, turning and running images and sprite sheets, award shows,
and full-screen videos. Its scene is laid out for a band of 1280 x 390 at the top, the player's
window. Bank-122 commands go on the bus as 0x7A and the sound; (43, 7) cannot be framed there."""

import tz_fixtures

from . import folder_clip, sound_bus

NAME = "tz"
TITLE = "TZ"
CONFIG, SANDBOX, READY = sound_bus(NAME)
LOG_LINES = (r"^(TZ Game starting!|SPIRAL STARTED|Spiral ended|Animating TSM|"
             r"TOWN SQUARE MADNESS ENDED|Ballend routine (begin|end)|SS ended|Greed ended|"
             r"Battle power flash|JACKPOT SCORED|MB ended|CC ended|CM ended|Normal play.*)$|"
             r"^Callback index triggered = ")

BAND = (1280, 390)

# The mode videos that loop are longer than the clips that play once.
LOOPING = {"Modes/ClockChaos/clockchaos.mp4", "Modes/ClockMillions/clockmillions.mp4",
           "Modes/Powerball/powerball.mp4", "Modes/Multiball/spacetravel-movingonly.mp4"}
CLIPS = [(path, 6.0 if path in LOOPING else 3.0)
         for path in [folder_clip(f) for f in tz_fixtures.VIDEO_FOLDERS] + tz_fixtures.CLIPS]

IMAGES = [
    ("loading.png", BAND, "LOADING", (90, 90, 90)),
    ("Modes/Spiral/spiral.png", (1280, 1280), "SPIRAL", ["disc", (40, 70, 200)]),
    ("Modes/Attract/starbg.png", BAND, "STAR BACKGROUND", (10, 10, 60)),
    ("Modes/Attract/sparkle.png", (128, 128), "*", ["sheet", 32, 32, 4, 16, (255, 0, 255)]),
    ("Modes/Attract/comet.png", (200, 50), "COMET", (0, 170, 200)),
    ("Modes/Attract/tz-star.png", (32, 32), "", "star"),
    ("Events/Gumball/shootgumball.png", (1030, 220), "SHOOT THE GUMBALL", (0, 140, 0)),
    ("Events/Hitchhiker/hitchhiker-bg.png", BAND, "HITCHHIKER", (120, 60, 0)),
    ("Events/Hitchhiker/hitchhiker-text.png", (840, 182), "HITCHHIKER!", "banner"),
    ("Events/Hitchhiker/hitchhiker-guy.png", (207, 390), "GUY", (200, 100, 50)),
    ("Modes/TownSqMadness/townsqmadness-fg.png", BAND, "TOWN SQUARE MADNESS", "banner"),
    ("Modes/TownSqMadness/townsqmadness-bg.png", BAND, "TOWN SQUARE", (60, 0, 60)),
    ("Modes/TownSqMadness/runningman.png", (917, 612), "MAN",
     ["sheet", 131, 153, 7, 27, (200, 0, 0)]),
    ("Modes/TownSqMadness/woman_running.png", (512, 512), "WOMAN",
     ["sheet", 128, 128, 4, 16, (0, 160, 0)]),
    ("Modes/TownSqMadness/woman_running_opposite.png", (512, 512), "WOMAN",
     ["sheet", 128, 128, 4, 16, (0, 0, 200)]),
    ("Modes/TownSqMadness/haggar_running.png", (534, 99), "HAGGAR",
     ["sheet", 89, 99, 6, 6, (200, 160, 0)]),
    ("Modes/TownSqMadness/running_santa_opposite.png", (600, 600), "SANTA",
     ["sheet", 150, 150, 4, 16, (220, 0, 60)]),
    ("Modes/Greed/greed_fg.png", BAND, "GREED", "banner"),
    ("Modes/Greed/greed_bg.png", BAND, "GREED BACKGROUND", (0, 70, 0)),
    ("Modes/BattlePower/spiral_gray.png", (1280, 1280), "BATTLE POWER SPIRAL",
     ["disc", (110, 110, 110)]),
    ("Modes/BattlePower/battle_power.png", BAND, "BATTLE POWER", "banner"),
    ("Events/FiveMillion/five_million.png", BAND, "FIVE MILLION", "banner"),
    ("Modes/SuperSlot/slot_face.png", BAND, "SUPER SLOT", "banner"),
    ("Modes/SuperSlot/reel_strip.png", (1280, 1203), "REEL", "strip"),
    ("Modes/SuperSlot/coin.png", (504, 84), "$", ["sheet", 84, 84, 6, 6, (230, 180, 0)]),
    ("Modes/SuperSkill/superskill_awards.png", BAND, "SUPER SKILL AWARDS", (0, 90, 180)),
    ("Events/Pops/50k.png", (220, 256), "50K", (220, 50, 50)),
    ("Events/Ramp/star.png", (40, 40), "", "star"),
]

# (seconds after the sound bus reader started, step, ...): "sound" bus bytes and what they
# are, "shot" caption, "end".
SCRIPT = [
    (0.4, "sound", [0xAE], "Pop award (174, 0)"),
    (0.8, "shot", "Attract: 150 stars drift over the black band (1280 x 390) and twinkle, the "
                  "sparkle sprite turns at the top left; a 50K pop award rises and fades"),
    (1.0, "sound", [0x7A, 0x51], "Game starting (81, 122)"),
    (2.4, "shot", "Game start: a clip of Events/Intro in the player's window 0,0,1280,390 "
                  "at layer 10501, in front of the scene"),
    (4.6, "sound", [0x16], "Spiral (22, 0)"),
    (5.8, "shot", "Spiral mode: the spiral image turns once a second over a white band"),
    (6.6, "sound", [0x7A, 0x11], "End of the oldest mode (17, 122)"),
    (7.0, "sound", [0x0B], "Town square madness (11, 0)"),
    (9.6, "shot", "Town square madness: its runners (sprite sheets) cross between the "
                  "background and the foreground banner"),
    (10.0, "sound", [0x37], "Ball end (55, 0)"),
    (10.4, "sound", [0x13], "Super slot (19, 0)"),
    (10.6, "sound", [0xE1], "Drop coins (225, 0)"),
    (12.0, "shot", "Super slot: the reel strips scroll under the slot face while 30 coin "
                   "sprites fall"),
    (12.6, "sound", [0x37], "Ball end (55, 0)"),
    (13.0, "sound", [0x36], "Battle power (54, 0)"),
    (14.0, "sound", [0xA7], "Battle power flash (167, 0)"),
    (14.4, "shot", "Battle power: the grey spiral turns behind its banner; sound 167 flashes "
                   "the band white"),
    (15.4, "sound", [0x7A, 0x0D], "Battle power finished (13, 122)"),
    (16.6, "shot", "Battle power finished: Modes/BattlePower/explosion.mp4 in front of the "
                   "scene (layer 10501)"),
    (18.8, "sound", [0xC0], "Hitchhiker (192, 0)"),
    (20.2, "shot", "Hitchhiker: its background, guy and text slide in"),
    (21.0, "sound", [0xB8], "Multiball (184, 0)"),
    (22.4, "shot", "Multiball: Modes/Multiball/spacetravel-movingonly.mp4 loops in front "
                   "of the scene (layer 10501)"),
    (23.0, "end"),
]
