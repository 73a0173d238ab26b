"""The asset tree of the TRON rule set as the tests generate it: the alert images with the colour
each is filled with, the logo images and the video folders.

The end-to-end harness imports it; for the unit tests' TRON rig the build writes the images and
folders into a C++ header (``python3 tron_fixtures.py OUTPUT``)."""

import sys

import cpp_fixtures

# Images the TRON boot scene slides in as alerts, with the colour each fixture is filled with.
ALERT_IMAGES = {
    "Modes/QuorraMultiball/ball_added.png": (200, 0, 0),
    "Modes/Clu/clu_hit.png": (0, 200, 0),
    "Events/ExtraBall/extra_ball_lit.png": (0, 0, 200),
    "Modes/Gem/gem_shot_made.png": (200, 200, 0),
    "Modes/QuorraMultiball/quorra_hit.png": (0, 200, 200),
    "Events/Recognizer/recognizer_hit.png": (200, 0, 200),
    "Events/Zen/zen.png": (100, 100, 100),
    "Events/SuperPops/superpops.png": (250, 120, 0),
    "Events/ZuseSpotted/zusespotted.png": (120, 0, 250),
    "Events/TronTargetSpotted/targetspotted.png": (0, 120, 250),
}
ALERT_SIZE = (400, 120)
LOGO_IMAGES = ["dovrentask-twitch.png", "korvantel-31tlogo.png"]
LOGO_SIZE = (64, 64)
LOGO_COLOUR = (255, 255, 255)
# Every folder the rule set picks a video from; each holds one clip.
VIDEO_FOLDERS = [
    "Modes/Gameplay", "Modes/Gameplay_ArcadeLit", "Modes/Clu", "Modes/DiscMultiball",
    "Modes/EndOfLineMultiball", "Modes/LightCycleMultiball", "Modes/PortalMultiball",
    "Modes/QuorraMultiball", "Modes/SeaOfSimulation",
    "Events/DiscMultiballJackpot", "Events/EndOfLineMultiballJackpot",
    "Events/EndOfLineMultiballSuperJackpot", "Events/ExtraBall",
    "Events/LightCycleDoubleSuperJackpot", "Events/LightCycleJackpot",
    "Events/LightCycleMultiballReady", "Events/LightCycleSuperJackpot",
    "Events/PortalMultiballJackpot", "Events/PortalMultiballSuperJackpot",
    "Events/QuorraMultiballJackpot", "Events/QuorraMultiballSuperJackpot",
    "Events/SeaOfSimulationComplete", "Events/Skillshot",
]
CLIP_NAME = "clip.mp4"


def images():
    """(path, (width, height), (r, g, b)) of every image, alerts first."""
    alerts = [(path, ALERT_SIZE, colour) for path, colour in ALERT_IMAGES.items()]
    return alerts + [(path, LOGO_SIZE, LOGO_COLOUR) for path in LOGO_IMAGES]


def cpp_header():
    return cpp_fixtures.header("tron_fixtures.py", "TronFixtures", images(),
                               [("kVideoFolders", VIDEO_FOLDERS)])


if __name__ == "__main__":
    cpp_fixtures.write(sys.argv[1], cpp_header())
