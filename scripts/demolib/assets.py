"""The demo's asset trees, generated at run time: clips that show their folder, their file name
and a running frame counter over a colour of their folder (ffmpeg's drawtext with DejaVu
Sans), and images that show their names (ImageMagick). One tree per rule set, kept in the
build folder and made again when the rule set's list of assets changes."""

import colorsys
import hashlib
import json
import os
import shutil
import subprocess
import tempfile

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
FONT_PLAIN = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
SYSTEM_FONT = "russo_one.ttf"
CLIP_SIZE = (960, 540)
FPS = 30


def colour_for(index):
    """The index-th colour of a series of well-separated, mid-bright hues."""
    hue = (index * 0.618033988749895) % 1.0
    r, g, b = colorsys.hsv_to_rgb(hue, 0.7, 0.8)
    return int(r * 255), int(g * 255), int(b * 255)


def clip_group(path):
    """Clips of one folder share a colour; a clip at the root is a group of its own."""
    folder = os.path.dirname(path)
    return folder if folder else path


def clip_colours(clips):
    """The colour of every clip path, one colour per folder in order of first appearance."""
    groups = []
    for path, _seconds in clips:
        if clip_group(path) not in groups:
            groups.append(clip_group(path))
    return {path: colour_for(groups.index(clip_group(path))) for path, _seconds in clips}


def _hex(colour):
    return "0x%02X%02X%02X" % colour


def _run(command):
    subprocess.run(command, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)


def _text_file(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(text)
    return path


def _fitting(text, largest, width):
    """A font size at which the text fits the width (DejaVu Sans Bold is about 0.62 em wide
    per character)."""
    return max(16, min(largest, int(width / (0.62 * max(1, len(text))))))


def make_clip(out, path, seconds, colour, scratch):
    """A clip of the colour with its folder, its name and 'frame N of M' on it, and a marker
    that crosses the picture once per play."""
    frames = int(round(seconds * FPS))
    folder = os.path.dirname(path) or "(asset root)"
    name = os.path.basename(path)
    usable = CLIP_SIZE[0] - 80
    lines = [
        (_text_file(scratch, "folder.txt", folder), _fitting(folder, 64, usable), 250),
        (_text_file(scratch, "name.txt", name), _fitting(name, 48, usable), 335),
        (_text_file(scratch, "counter.txt", "frame %%{eif:n+1:d} of %d" % frames), 40, 410),
    ]
    filters = ["drawtext=fontfile=%s:textfile=%s:fontsize=%d:fontcolor=white:"
               "x=(w-tw)/2:y=%d:box=1:boxcolor=black@0.45:boxborderw=14" % (FONT, text, size, y)
               for text, size, y in lines]
    marker = _text_file(scratch, "marker.txt", "\u25a0\u25a0\u25a0")
    filters.append("drawtext=fontfile=%s:textfile=%s:fontsize=40:fontcolor=white:"
                   "x=(w-tw)*t/%.3f:y=h-60" % (FONT_PLAIN, marker, seconds))
    w, h = CLIP_SIZE
    _run(["ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i",
          "color=c=%s:s=%dx%d:r=%d:d=%.3f" % (_hex(colour), w, h, FPS, seconds),
          "-vf", ",".join(filters), "-c:v", "mpeg4", "-q:v", "3", "-pix_fmt", "yuv420p",
          "-an", "-y", out])


def _magick_text(text):
    """Text as ImageMagick's -annotate takes it literally."""
    return text.replace("\\", "\\\\").replace("%", "%%")


def make_image(out, path, size, label, kind):
    """A labelled image: "panel" (a coloured box with the label and the file's path), "disc"
    (a round badge with a pointer on a transparent ground, so a turn shows) or "curtain"
    (a striped stage curtain half)."""
    w, h = size
    if kind == "disc":
        r = min(w, h) // 2 - 4
        cx, cy = w // 2, h // 2
        draw = ["-size", "%dx%d" % (w, h), "xc:none",
                "-fill", "#6a2c91", "-stroke", "white", "-strokewidth", "6",
                "-draw", "circle %d,%d %d,%d" % (cx, cy, cx, cy - r),
                "-stroke", "none", "-fill", "#ffd200",
                "-draw", "polygon %d,%d %d,%d %d,%d" % (cx, cy - r + 8, cx - 30, cy - r + 70,
                                                        cx + 30, cy - r + 70)]
    elif kind == "curtain":
        draw = ["-size", "%dx%d" % (w, h), "xc:#7a0c18", "-fill", "#5a0610"]
        for x in range(0, w, 48):
            draw += ["-draw", "rectangle %d,0 %d,%d" % (x, x + 16, h)]
    else:
        draw = ["-size", "%dx%d" % (w, h), "xc:%s" % ("#%02x%02x%02x" % kind),
                "-fill", "none", "-stroke", "white", "-strokewidth", "6",
                "-draw", "rectangle 3,3 %d,%d" % (w - 4, h - 4), "-stroke", "none"]
    title_size = max(14, min(h // 4, int(0.9 * w / (0.62 * max(1, len(label))))))
    where_size = max(10, min(h // 6, int(0.9 * w / (0.55 * max(1, len(path))))))
    _run(["convert"] + draw + [
        "-font", FONT, "-fill", "white", "-gravity", "center",
        "-pointsize", str(title_size), "-annotate", "+0-%d" % (h // 10), _magick_text(label),
        "-font", FONT_PLAIN, "-pointsize", str(where_size),
        "-annotate", "+0+%d" % (h // 5), _magick_text(path), out])


def spec(ruleset):
    """What the rule set's tree holds, as plain data (also the key of its cache folder)."""
    with open(os.path.abspath(__file__), "rb") as f:  # new drawing code, new trees
        generator = hashlib.sha1(f.read()).hexdigest()
    return {"generator": generator, "clips": [list(c) for c in ruleset.CLIPS],
            "images": [[p, list(s), l, k if isinstance(k, str) else list(k)]
                       for p, s, l, k in ruleset.IMAGES]}


def build(build_dir, ruleset):
    """The asset root for the rule set: made once per build folder and list of assets."""
    data = spec(ruleset)
    key = hashlib.sha1(json.dumps(data, sort_keys=True).encode()).hexdigest()[:12]
    base = os.path.join(os.path.abspath(build_dir), "demo-assets")
    root = os.path.join(base, "%s-%s" % (ruleset.NAME, key))
    if os.path.isdir(root):
        return root
    os.makedirs(base, exist_ok=True)
    staging = tempfile.mkdtemp(prefix="staging-", dir=base)
    scratch = tempfile.mkdtemp(prefix="pd-demo-text-")
    try:
        os.chmod(staging, 0o755)
        shutil.copyfile(FONT, os.path.join(staging, SYSTEM_FONT))
        colours = clip_colours(ruleset.CLIPS)
        for path, seconds in ruleset.CLIPS:
            out = os.path.join(staging, path)
            os.makedirs(os.path.dirname(out), exist_ok=True)
            make_clip(out, path, seconds, colours[path], scratch)
        for path, size, label, kind in ruleset.IMAGES:
            out = os.path.join(staging, path)
            os.makedirs(os.path.dirname(out), exist_ok=True)
            make_image(out, path, size, label, kind if isinstance(kind, str) else tuple(kind))
        try:
            os.rename(staging, root)
        except OSError:  # another run made it first
            shutil.rmtree(staging, ignore_errors=True)
        for old in os.listdir(base):  # trees of this rule set's earlier lists
            if old.startswith(ruleset.NAME + "-") and os.path.join(base, old) != root:
                shutil.rmtree(os.path.join(base, old), ignore_errors=True)
    except BaseException:
        shutil.rmtree(staging, ignore_errors=True)
        raise
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return root
