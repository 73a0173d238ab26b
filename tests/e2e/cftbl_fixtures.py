"""The asset tree of the CFTBL rule set as the tests generate it: every image of its scene in
one colour (two of them JPEG), and one clip in every video folder.

The end-to-end harness imports it; for the unit tests' CFTBL rig the build writes the images and
folders into a C++ header (``python3 cftbl_fixtures.py OUTPUT``)."""

import os
import shutil
import subprocess
import sys

import cpp_fixtures

# (path below the asset root, (width, height), (r, g, b)); the scene is laid out for 1024 x 768.
PNG_IMAGES = [
    ("loading.png", (1024, 768), (10, 20, 200)),
    ("vantol-grid.png", (1024, 768), (0, 90, 0)),
    ("Events/Slings/bubbles_left.png", (350, 300), (0, 150, 250)),
    ("Events/Slings/bubbles_right.png", (350, 300), (250, 150, 0)),
    ("Events/Kiss/kiss-k.png", (200, 120), (255, 255, 0)),
    ("Events/Kiss/kiss-i.png", (200, 120), (0, 255, 255)),
    ("Events/Kiss/kiss-s.png", (200, 120), (255, 0, 255)),
    ("Events/Kiss/heart-overlay.png", (300, 200), (250, 100, 150)),
]
JPEG_IMAGES = [
    ("Events/Whirlpool/whirlpool.jpg", (800, 800), (200, 30, 30)),
    ("Events/Kiss/kiss_gradient_bg.jpg", (1024, 768), (60, 0, 120)),
]
VIDEO_FOLDERS = [
    "Modes/SnackBar", "Modes/Multiball", "Modes/MoveYourCar", "Modes/Attract",
    "Events/SnackBarOpen", "Events/ShootLeftRamp", "Events/ShootRightRamp", "Events/FILM",
    "Events/KissComplete", "Events/Jackpot", "Events/CreatureFound",
]
CLIP_NAME = "clip.mp4"


def colour(path):
    for rel, _size, rgb in PNG_IMAGES + JPEG_IMAGES:
        if rel == path:
            return rgb
    raise KeyError(path)


def clip(folder):
    """The clip the rule set finds in a folder, as the player is given it."""
    return "/boot/assets/%s/%s" % (folder, CLIP_NAME)


def _ffmpeg(*args):
    subprocess.run(["ffmpeg", "-loglevel", "error"] + list(args) + ["-y"], check=True,
                   stdin=subprocess.DEVNULL)


def write(root, write_png):
    """Adds the tree to the asset folder root; write_png(path, w, h, pixel) writes a PNG."""
    for rel, (width, height), rgb in PNG_IMAGES:
        write_png(os.path.join(root, rel), width, height, lambda x, y, rgb=rgb: rgb)
    for rel, (width, height), (r, g, b) in JPEG_IMAGES:
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        _ffmpeg("-f", "lavfi", "-i", "color=c=0x%02x%02x%02x:s=%dx%d" % (r, g, b, width, height),
                "-frames:v", "1", "-q:v", "2", path)
    source = os.path.join(root, "cftbl-" + CLIP_NAME)
    _ffmpeg("-f", "lavfi", "-i", "color=c=green:s=64x36:d=0.5:r=30", "-c:v", "mpeg4", source)
    for folder in VIDEO_FOLDERS:
        os.makedirs(os.path.join(root, folder), exist_ok=True)
        shutil.copyfile(source, os.path.join(root, folder, CLIP_NAME))
    os.remove(source)


def cpp_header():
    rows = [row + (False,) for row in PNG_IMAGES] + [row + (True,) for row in JPEG_IMAGES]
    return cpp_fixtures.header("cftbl_fixtures.py", "CFTBLFixtures", rows,
                               [("kVideoFolders", VIDEO_FOLDERS)], jpeg=True)


if __name__ == "__main__":
    cpp_fixtures.write(sys.argv[1], cpp_header())
