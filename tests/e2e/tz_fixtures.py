"""The asset tree of the TZ rule set as the end-to-end tests generate it: every image its scene
loads, with the size and colour each fixture has, the video folders it picks from and the fixed
clips it plays.

The end-to-end harness imports it; for the unit tests' TZ rig the build writes the lists into a
C++ header (``python3 tz_fixtures.py OUTPUT``)."""

import sys

import cpp_fixtures

# The attract stars are the only images the attract scene shows in the band; they are yellow.
# Sprite sheets hold all their tiles.
STAR = "Modes/Attract/tz-star.png"
STAR_COLOUR = (255, 255, 0)
COMET_COLOUR = (0, 255, 255)

IMAGES = {
    "loading.png": ((1280, 390), (90, 90, 90)),
    "Modes/Spiral/spiral.png": ((64, 64), (0, 0, 255)),
    "Modes/Attract/starbg.png": ((64, 64), (10, 10, 60)),
    "Modes/Attract/sparkle.png": ((128, 128), (255, 0, 255)),
    "Modes/Attract/comet.png": ((160, 40), COMET_COLOUR),
    STAR: ((20, 20), STAR_COLOUR),
    "Events/Gumball/shootgumball.png": ((64, 64), (0, 160, 0)),
    "Events/Hitchhiker/hitchhiker-bg.png": ((64, 64), (120, 60, 0)),
    "Events/Hitchhiker/hitchhiker-text.png": ((64, 64), (250, 250, 250)),
    "Events/Hitchhiker/hitchhiker-guy.png": ((64, 64), (200, 100, 50)),
    "Modes/TownSqMadness/townsqmadness-fg.png": ((64, 64), (100, 0, 100)),
    "Modes/TownSqMadness/townsqmadness-bg.png": ((64, 64), (40, 0, 40)),
    "Modes/TownSqMadness/runningman.png": ((917, 612), (200, 0, 0)),
    "Modes/TownSqMadness/woman_running.png": ((512, 512), (0, 200, 0)),
    "Modes/TownSqMadness/woman_running_opposite.png": ((512, 512), (0, 0, 200)),
    "Modes/TownSqMadness/haggar_running.png": ((534, 99), (200, 200, 0)),
    "Modes/TownSqMadness/running_santa_opposite.png": ((600, 600), (200, 0, 200)),
    "Modes/Greed/greed_fg.png": ((64, 64), (0, 120, 0)),
    "Modes/Greed/greed_bg.png": ((64, 64), (0, 40, 0)),
    "Modes/BattlePower/spiral_gray.png": ((64, 64), (128, 128, 128)),
    "Modes/BattlePower/battle_power.png": ((64, 64), (255, 128, 0)),
    "Events/FiveMillion/five_million.png": ((64, 64), (255, 215, 0)),
    "Modes/SuperSlot/slot_face.png": ((64, 64), (150, 0, 0)),
    "Modes/SuperSlot/reel_strip.png": ((64, 64), (0, 0, 150)),
    "Modes/SuperSlot/coin.png": ((504, 84), (230, 180, 0)),
    "Modes/SuperSkill/superskill_awards.png": ((64, 64), (0, 100, 200)),
    "Events/Pops/50k.png": ((64, 64), (255, 60, 60)),
    "Events/Ramp/star.png": ((40, 40), (255, 255, 255)),
}

# Every folder the rule set picks a video from; each holds one clip.
VIDEO_FOLDERS = [
    "Modes/Attract", "Events/Intro", "Modes/ClockChaos", "Modes/ClockMillions",
    "Modes/Powerball", "Events/Ramp", "Events/Gumball", "Events/Camera",
]

# The clips it plays by name.
CLIPS = [
    "Modes/Multiball/spacetravel-movingonly.mp4",
    "Modes/Multiball/jackpot.mp4",
    "Modes/BattlePower/explosion.mp4",
    "Modes/FastLock/return_to_your_homes.mp4",
    "Modes/FastLock/do_not_panic.mp4",
    "Modes/FastLock/its_only_pinball.mp4",
    "Modes/FastLock/taf_cousin_it.mp4",
    "tzintro-cgi-cropped-bw.mp4",
    "spacetravel-cropped.mp4",
]


def images():
    """(path, (width, height), (r, g, b)) of every image."""
    return [(path, size, colour) for path, (size, colour) in IMAGES.items()]


def cpp_header():
    return cpp_fixtures.header("tz_fixtures.py", "TZFixtures", images(),
                               [("kVideoFolders", VIDEO_FOLDERS), ("kClips", CLIPS)])


if __name__ == "__main__":
    cpp_fixtures.write(sys.argv[1], cpp_header())
