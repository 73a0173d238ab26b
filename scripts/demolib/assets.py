"""The demo's asset trees, generated at run time: clips that show their folder, their file name
and a running frame counter over a colour of their folder (ffmpeg's drawtext with DejaVu
Sans), and images that show their names (ImageMagick). One tree per rule set, kept in the
build folder and made again when the rule set's list of assets changes."""

import colorsys
import hashlib
import json
import math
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


def _hexrgb(colour):
    return "#%02x%02x%02x" % tuple(colour)


def _label(w, h, label, path, title_at=None, where_at=None):
    """The label in bold and the file's path under it, centred (offsets from the centre)."""
    title_size = max(12, min(h // 4, int(0.9 * w / (0.62 * max(1, len(label))))))
    where_size = max(9, min(h // 6, int(0.9 * w / (0.55 * max(1, len(path))))))
    title_at = -(h // 10) if title_at is None else title_at
    where_at = h // 5 if where_at is None else where_at
    return ["-gravity", "center", "-stroke", "none", "-fill", "white",
            "-font", FONT, "-pointsize", str(title_size),
            "-annotate", "%+d%+d" % (0, title_at), _magick_text(label),
            "-font", FONT_PLAIN, "-pointsize", str(where_size),
            "-annotate", "%+d%+d" % (0, where_at), _magick_text(path)]


def _panel(w, h, label, path, colour):
    """An opaque box of the colour with a white edge."""
    return (["-size", "%dx%d" % (w, h), "xc:" + _hexrgb(colour), "-fill", "none",
             "-stroke", "white", "-strokewidth", "6",
             "-draw", "rectangle 3,3 %d,%d" % (w - 4, h - 4)] + _label(w, h, label, path))


def _disc(w, h, label, path, colour=(106, 44, 145)):
    """A round badge with a pointer on a transparent ground, so that a turn shows."""
    r = min(w, h) // 2 - 4
    cx, cy = w // 2, h // 2
    pointer = max(12, r // 6)
    return (["-size", "%dx%d" % (w, h), "xc:none", "-fill", _hexrgb(colour), "-stroke", "white",
             "-strokewidth", "6", "-draw", "circle %d,%d %d,%d" % (cx, cy, cx, cy - r),
             "-stroke", "none", "-fill", "#ffd200",
             "-draw", "polygon %d,%d %d,%d %d,%d" % (cx, cy - r + 8, cx - pointer,
                                                     cy - r + 8 + 2 * pointer, cx + pointer,
                                                     cy - r + 8 + 2 * pointer)]
            + _label(min(w, h) * 3 // 4, h, label, path))


def _curtain(w, h, label, path):
    """A striped stage curtain half."""
    draw = ["-size", "%dx%d" % (w, h), "xc:#7a0c18", "-fill", "#5a0610"]
    for x in range(0, w, 48):
        draw += ["-draw", "rectangle %d,0 %d,%d" % (x, x + 16, h)]
    return draw + _label(w, h, label, path)


def _banner(w, h, label, path):
    """Transparent but for a dark band across the middle that carries the label: an overlay
    that lets what lies under it show."""
    band = max(40, h // 4)
    return (["-size", "%dx%d" % (w, h), "xc:none", "-fill", "#000000a0", "-draw",
             "rectangle 0,%d %d,%d" % ((h - band) // 2, w, (h + band) // 2),
             "-fill", "none", "-stroke", "white", "-strokewidth", "4",
             "-draw", "rectangle 2,2 %d,%d" % (w - 3, h - 3)]
            + _label(w, band, label, path, -(band // 6), band // 4))


def _star(w, h, label, path):
    """A small yellow star on a transparent ground (too small for a label)."""
    cx, cy, r = w / 2.0, h / 2.0, min(w, h) / 2.0 - 1
    points = []
    for i in range(10):
        radius = r if i % 2 == 0 else r * 0.45
        angle = math.pi / 2 + i * math.pi / 5
        points.append("%.1f,%.1f" % (cx + radius * math.cos(angle), cy - radius * math.sin(angle)))
    return ["-size", "%dx%d" % (w, h), "xc:none", "-fill", "#ffff40", "-stroke", "none",
            "-draw", "polygon " + " ".join(points)]


def _bubbles(w, h, label, path):
    """Bubbles on a transparent ground."""
    draw = ["-size", "%dx%d" % (w, h), "xc:none", "-fill", "#80d0ff60", "-stroke", "#e0f4ff",
            "-strokewidth", "4"]
    for i in range(9):
        x, y = (37 + i * 71) % w, (29 + i * 97) % h
        r = 18 + (i * 13) % 36
        draw += ["-draw", "circle %d,%d %d,%d" % (x, y, x + r, y)]
    return draw + _label(w, h, label, path)


def _whirl(w, h, label, path):
    """A dark blue disc with spiral arms, so that its turn shows."""
    cx, cy = w // 2, h // 2
    draw = ["-size", "%dx%d" % (w, h), "xc:#06183a", "-fill", "none", "-stroke", "#3fa0ff",
            "-strokewidth", "14"]
    for arm in range(4):
        points = []
        for step in range(40):
            t = step / 39.0
            angle = arm * math.pi / 2 + t * 2.5 * math.pi
            radius = 40 + t * min(w, h) * 0.48
            points.append("%d,%d" % (cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
        draw += ["-draw", "polyline " + " ".join(points)]
    return draw + _label(min(w, h) // 2, min(w, h) // 3, label, path)


def _gradient(w, h, label, path):
    """A top to bottom purple gradient."""
    return (["-size", "%dx%d" % (w, h), "gradient:#7a1fa2-#12002a"]
            + _label(w, h // 3, label, path, h // 3, h // 3 + h // 12))


def _hearts(w, h, label, path):
    """Hearts in rows on a transparent ground, with the label in every other row."""
    draw = ["-size", "%dx%d" % (w, h), "xc:none", "-gravity", "NorthWest", "-stroke", "none",
            "-font", FONT, "-fill", "#ff5a9a90", "-pointsize", "64"]
    for row, y in enumerate(range(0, h, 110)):
        shift = 60 if row % 2 else 0
        for x in range(-shift, w, 130):
            draw += ["-annotate", "+%d+%d" % (x, y), "\u2665"]
    return draw + _label(w // 3, h // 3, label, path)


def _letter(w, h, label, path, letter):
    """One big letter on a transparent ground."""
    return (["-size", "%dx%d" % (w, h), "xc:none", "-gravity", "center", "-stroke", "#202020",
             "-strokewidth", "4", "-fill", "#ffe000", "-font", FONT,
             "-pointsize", str(int(h * 0.95)), "-annotate", "-%d+0" % (w // 5), letter,
             "-stroke", "none", "-fill", "white", "-font", FONT_PLAIN,
             "-pointsize", str(max(10, h // 9)), "-annotate", "+%d+0" % (w // 5),
             _magick_text(path)])


def _strip(w, h, label, path):
    """A slot machine's reel strip: rows of numbered symbols."""
    draw = ["-size", "%dx%d" % (w, h), "xc:#f4f0e0", "-gravity", "NorthWest",
            "-font", FONT, "-pointsize", "48"]
    for i, y in enumerate(range(0, h, 120)):
        colour = colour_for(i)
        draw += ["-fill", _hexrgb(colour), "-stroke", "none",
                 "-draw", "rectangle 0,%d %d,%d" % (y + 6, w, y + 114),
                 "-fill", "white", "-annotate", "+40+%d" % (y + 30),
                 _magick_text("%s  row %d" % (label, i + 1))]
    return draw


def _sheet(w, h, label, path, tile_w, tile_h, per_row, frames, colour):
    """A sprite sheet: every tile a figure of the colour with the label and its frame
    number."""
    draw = ["-size", "%dx%d" % (w, h), "xc:none", "-gravity", "NorthWest", "-font", FONT]
    size = max(8, min(tile_h // 4, int(tile_w / (0.62 * max(4, len(label))))))
    for frame in range(frames):
        x, y = (frame % per_row) * tile_w, (frame // per_row) * tile_h
        bob = (frame % 4) * max(1, tile_h // 24)
        draw += ["-fill", _hexrgb(colour), "-stroke", "white", "-strokewidth", "2",
                 "-draw", "roundrectangle %d,%d %d,%d 8,8" % (x + 3, y + 3 + bob,
                                                              x + tile_w - 4,
                                                              y + tile_h - 4 - (tile_h // 8)
                                                              + bob),
                 "-stroke", "none", "-fill", "white", "-pointsize", str(size),
                 "-annotate", "+%d+%d" % (x + 6, y + 8 + bob), _magick_text(label),
                 "-annotate", "+%d+%d" % (x + 6, y + 10 + size + bob), str(frame + 1)]
    return draw


# Image kinds by name; a colour (r, g, b) is a panel of that colour, and the kinds with
# parameters are lists: ["disc", colour], ["letter", "K"], ["sheet", tile w, tile h, tiles per
# row, frames, colour].
KINDS = {"disc": _disc, "curtain": _curtain, "banner": _banner, "star": _star,
         "bubbles": _bubbles, "whirl": _whirl, "gradient": _gradient, "hearts": _hearts,
         "strip": _strip, "letter": _letter, "sheet": _sheet}


def make_image(out, path, size, label, kind):
    """A labelled image of the kind; the file's extension decides PNG or JPEG."""
    w, h = size
    if isinstance(kind, str):
        draw = KINDS[kind](w, h, label, path)
    elif isinstance(kind[0], str):
        draw = KINDS[kind[0]](w, h, label, path, *kind[1:])
    else:
        draw = _panel(w, h, label, path, kind)
    _run(["convert"] + draw + ["-quality", "92", out])


def tree_contents(ruleset):
    """What the rule set's tree holds, as plain data (also the key of its cache folder)."""
    with open(os.path.abspath(__file__), "rb") as f:  # new drawing code, new trees
        generator = hashlib.sha1(f.read()).hexdigest()
    return {"generator": generator, "clips": [list(c) for c in ruleset.CLIPS],
            "images": [[p, list(s), l, k] for p, s, l, k in ruleset.IMAGES]}


def build(build_dir, ruleset):
    """The asset root for the rule set: made once per build folder and list of assets."""
    data = tree_contents(ruleset)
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
            make_image(out, path, size, label, kind)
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
