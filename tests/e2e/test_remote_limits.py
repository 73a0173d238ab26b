"""Remote values that reach past what the display can hold, sent to the shipped binary: a sprite
tile whose rectangle leaves int's range (on the software renderer, which read outside the
texture), and texts too long or too large to render (which took gigabytes and stalled the
loop). Each is refused or drawn as nothing, and the program goes on drawing."""

import time

import harness
from harness import check, near
import tron_fixtures
from test_remote import Client, config, count_near, free_port, poll_screen

GREY = tron_fixtures.ALERT_IMAGES["Events/Zen/zen.png"]
ZEN = "/boot/assets/Events/Zen/zen.png"
FONT = "/boot/assets/russo_one.ttf"
YELLOW = (255, 255, 0)
# Peak memory a refused text may add; rendering one took well over a gigabyte.
PEAK_GROWTH_LIMIT = 200 * 1024 * 1024


def peak_rss(box):
    """VmHWM of the program, in bytes."""
    with open("/proc/%d/status" % box.pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    raise AssertionError("no VmHWM for %d" % box.pid)


def started(ctx, port, env=None):
    # No gameplay video, so the scene stays drawn.
    return ctx.sandbox(config=config(port), empty_folders=["Modes/Gameplay"], env=env)


def scenario_sprite_tile_past_int_on_the_software_renderer(ctx):
    port = free_port()
    with started(ctx, port, env={"SDL_RENDER_DRIVER": "software"}) as box:
        box.start_to_loop()
        c = Client(port)
        L = {"layer": "remote"}
        c.send(cmd="createLayer", name="remote", renderOrder=10)
        c.send(cmd="createObject", name="spr", objectType="sprite", filePath=ZEN, renderOrder=1,
               x=300, y=300, tileWidth=100, tileHeight=60, startX=0, startY=0, tilesPerRow=4,
               frameCount=8, fps=1, **L)
        c.send(cmd="playSpriteFromSheet", name="spr", loop=True, **L)
        c.barrier()
        poll_screen(box, lambda i: near(i.pixel(350, 330), GREY), "the sprite tile is drawn")

        c.send(cmd="setProperty", name="spr", property="sy", value=2147483646, **L)
        c.barrier()
        poll_screen(box, lambda i: not near(i.pixel(350, 330), GREY),
                    "the tile whose far edge leaves int's range is not drawn")
        # Several drawn frames later the program still answers and still draws.
        time.sleep(0.5)
        c.barrier()
        check(box.proc.poll() is None, "the program still runs")
        c.send(cmd="setProperty", name="spr", property="sy", value=0, **L)
        c.barrier()
        poll_screen(box, lambda i: near(i.pixel(350, 330), GREY), "the tile is drawn again")
        check(box.proc.poll() is None, "the program still runs")


def scenario_texts_too_large_to_render_are_refused(ctx):
    port = free_port()
    with started(ctx, port) as box:
        box.start_to_loop()
        c = Client(port)
        L = {"layer": "remote"}
        c.send(cmd="createLayer", name="remote", renderOrder=10)
        c.send(cmd="loadFont", name="huge", filename=FONT, size=512)
        c.barrier()
        base = peak_rss(box)

        def text_object(name, font, text, x=100, y=100):
            c.send(cmd="createTextObject", font=font, name=name, x=x, y=y, renderOrder=1,
                   active=True, text=text, foreground=[255, 255, 0, 255],
                   background=[0, 0, 0, 0], maxWidth=0, lineHeight=0, **L)
            c.barrier()

        mark = len(box.stderr_lines())
        text_object("long", "system48", "W" * 150000)
        box.wait_stderr("^Text refused for long: 150000 bytes, longer than 65536$", start=mark)
        text_object("wide", "huge", "W" * 1500)
        box.wait_stderr(r"^Text refused for wide: \d+ x \d+ pixels, larger than the \d+ x \d+ "
                        r"a texture takes$", start=mark)
        text_object("longer", "huge", "W" * 900000)
        box.wait_stderr("^Text refused for longer: 900000 bytes, longer than 65536$", start=mark)
        growth = peak_rss(box) - base
        check(growth < PEAK_GROWTH_LIMIT, "refused texts took %d MB at their peak" % (growth >> 20))

        # A text that fits is drawn, and a refused change keeps it: 60 letters fit at 48 points,
        # not at 512.
        text_object("fits", "system48", "H" * 60, x=100, y=500)
        poll_screen(box, lambda i: count_near(i, (100, 500, 260, 560), YELLOW) > 50,
                    "the text that fits is drawn")
        mark = len(box.stderr_lines())
        c.send(cmd="setText", name="fits", text="H" * 70000, **L)
        c.send(cmd="setTextFont", name="fits", font="huge", **L)
        c.send(cmd="setTextForeground", name="fits", color=[0, 255, 255, 255], **L)
        c.barrier()
        box.wait_stderr("^Text refused for fits: 70000 bytes", start=mark)
        c.send(cmd="setText", name="fits", text="H" * 1000, **L)
        c.barrier()
        box.wait_stderr(r"^Text refused for fits: \d+ x \d+ pixels", start=mark)
        image = poll_screen(box, lambda i: count_near(i, (100, 500, 260, 560), YELLOW) > 50,
                            "the old text stays drawn")
        check(count_near(image, (100, 500, 260, 560), (0, 255, 255)) == 0,
              "the refused re-render in cyan drew nothing")
        check(box.proc.poll() is None, "the program still runs")
        bad = [l for l in box.stderr_lines() if l.startswith(("ERROR", "FATAL"))]
        check(not bad, "no fatal lines: %r" % bad)


if __name__ == "__main__":
    harness.main([scenario_sprite_tile_past_int_on_the_software_renderer,
                  scenario_texts_too_large_to_render_are_refused])
