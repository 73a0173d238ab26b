"""The remote display server of the shipped binary, driven by real TCP clients: all 40
commands in order (an "echo" after each one as a barrier), broadcasts to several clients,
"killClients", malformed, oversize and non-object lines, a flood of garbage lines, more clients
than the server takes, a client that never reads, and a remote "reset" while the TRON rule set
runs."""

import contextlib
import json
import re
import socket
import time

import harness
from harness import check, near
import tron_fixtures
import tron_watches

MAGENTA = (255, 0, 255)
GREEN = (0, 255, 0)
YELLOW = (255, 255, 0)
CYAN = (0, 255, 255)
GREY = tron_fixtures.ALERT_IMAGES["Events/Zen/zen.png"]
ZEN = "/boot/assets/Events/Zen/zen.png"
FONT = "/boot/assets/russo_one.ttf"
CLIP = "/boot/assets/Modes/Clu/" + tron_fixtures.CLIP_NAME
ALL_COMMANDS = {
    "echo", "killClients", "reset", "createLayer", "setLayerActive", "removeLayer",
    "createObject", "moveObject", "setActive", "setText", "setTextBlink", "createTextObject",
    "setTextFont", "setTextShadow", "setTextForeground", "setTextBackground",
    "createVideoObject", "playVideo", "createImageObject", "removeObject", "loadFont",
    "unloadFont", "loadSfx", "loadVoice", "loadMusic", "playSfx", "playMusic", "pauseMusic",
    "stopMusic", "playVoice", "setLevels", "createRectangle", "setRectangleColor", "tweenTo",
    "scaleTo", "fadeTextTo", "createSpriteSheet", "playSpriteFromSheet", "setProperty",
    "invoke",
}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def config(port):
    return "width=0\nheight=0\nremote_port=%d\n" % port


class Client:
    """One connection; broadcasts are read into a byte buffer and split into JSON values."""

    def __init__(self, port, timeout=10, receive_buffer=None):
        deadline = time.monotonic() + timeout
        while True:
            self.sock = socket.socket()
            if receive_buffer:
                self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
            try:
                self.sock.connect(("127.0.0.1", port))
                break
            except OSError:
                self.sock.close()
                check(time.monotonic() < deadline, "the server accepts on port %d" % port)
                time.sleep(0.05)
        self.sock.settimeout(timeout)
        self.received = b""
        self.tags = 0

    def send_raw(self, data):
        self.sock.sendall(data)

    def send(self, **command):
        self.send_raw(json.dumps(command).encode() + b"\r\n")

    def read_until(self, needle, timeout=10):
        """Reads until the bytes hold the needle; returns what came up to and with it."""
        deadline = time.monotonic() + timeout
        while needle not in self.received:
            self.sock.settimeout(max(0.05, deadline - time.monotonic()))
            try:
                got = self.sock.recv(1 << 20)
            except socket.timeout:
                got = None
            check(got is not None and time.monotonic() < deadline,
                  "broadcast %r arrives" % needle)
            check(got != b"", "connection open while waiting for %r" % needle)
            self.received += got
        end = self.received.index(needle) + len(needle)
        head, self.received = self.received[:end], self.received[end:]
        return head

    def barrier(self):
        """An echo with a fresh tag: every command sent before it has run once it is back."""
        self.tags += 1
        tag = "b%d" % self.tags
        self.send(cmd="echo", tag=tag)
        return self.read_until(compact({"cmd": "echo", "tag": tag}))

    def closed(self, timeout=10):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.sock.settimeout(max(0.05, deadline - time.monotonic()))
            try:
                if self.sock.recv(1 << 20) == b"":
                    return True
            except ConnectionResetError:
                return True
            except socket.timeout:
                pass
        return False

    def close(self):
        self.sock.close()


def compact(value):
    return json.dumps(value, separators=(",", ":"), sort_keys=True, ensure_ascii=False).encode()


def wait_lines(read, test, what, timeout=10):
    """Waits until test holds for the lines that read() gives; returns them. Output comes
    through pipes read on other threads, so it may lag behind what a client has seen."""
    deadline = time.monotonic() + timeout
    while True:
        lines = read()
        if test(lines):
            return lines
        check(time.monotonic() < deadline, "%s: %r" % (what, lines[-20:]))
        time.sleep(0.05)


def count_in(lines, text):
    return len([l for l in lines if text in l])


def poll_screen(box, test, what, timeout=10):
    return box.wait_screen(what, test, timeout)


def count_near(image, box, colour, tolerance=40):
    x0, y0, x1, y1 = box
    return sum(1 for y in range(y0, y1, 2) for x in range(x0, x1, 2)
               if near(image.pixel(x, y), colour, tolerance))


@contextlib.contextmanager
def started(ctx, port):
    # No gameplay video, so the scene stays drawn.
    with ctx.sandbox(config=config(port), empty_folders=["Modes/Gameplay"]) as box:
        box.start()
        box.wait_stdout("^Entering run loop$")
        yield box


def scenario_all_forty_commands(ctx):
    port = free_port()
    with started(ctx, port) as box:
        c = Client(port)
        used = set()

        def run(**command):
            used.add(command["cmd"])
            c.send(**command)
            c.barrier()

        L = {"layer": "remote"}
        run(cmd="createLayer", name="remote", renderOrder=10)
        run(cmd="createRectangle", name="box", x=100, y=100, w=200, h=100, renderOrder=1,
            active=True, color=[255, 0, 255, 255], border=0, borderColor=[0, 0, 0, 0], **L)
        poll_screen(box, lambda i: near(i.pixel(200, 150), MAGENTA), "the rectangle is drawn")
        run(cmd="setRectangleColor", name="box", color=[0, 255, 0, 255], **L)
        poll_screen(box, lambda i: near(i.pixel(200, 150), GREEN), "the rectangle turns green")
        run(cmd="moveObject", name="box", x=500, **L)
        poll_screen(box, lambda i: near(i.pixel(600, 150), GREEN) and
                    not near(i.pixel(200, 150), GREEN), "the rectangle moves right")
        run(cmd="setActive", name="box", active=False, **L)
        poll_screen(box, lambda i: not near(i.pixel(600, 150), GREEN), "the rectangle hides")
        run(cmd="setActive", name="box", active=True, **L)
        mark = len(box.stdout_lines())
        run(cmd="setLayerActive", active=False, **L)
        box.wait_stdout("^SET LAYER remote ACTIVE 0$", start=mark)
        poll_screen(box, lambda i: not near(i.pixel(600, 150), GREEN), "the layer hides")
        run(cmd="setLayerActive", active=True, **L)
        poll_screen(box, lambda i: near(i.pixel(600, 150), GREEN), "the layer shows again")

        run(cmd="createImageObject", name="img", x=100, y=400, renderOrder=2, active=True,
            filePath=ZEN, **L)
        poll_screen(box, lambda i: near(i.pixel(150, 450), GREY), "the image is drawn")
        mark = len(box.stdout_lines())
        run(cmd="createObject", name="obj", objectType="rectangle", x=900, y=100, w=50, h=50,
            color=[255, 255, 0, 255], border=0, **L)
        box.wait_stdout("^Created game object$", start=mark)
        run(cmd="setProperty", name="obj", property="y", value=200, **L)
        poll_screen(box, lambda i: near(i.pixel(925, 225), YELLOW) and
                    not near(i.pixel(925, 125), YELLOW), "setProperty moved the object down")
        run(cmd="invoke", obj="obj", func_name="animate_to", lval="x", end_val=1100, func=7,
            duration=1, **L)
        poll_screen(box, lambda i: near(i.pixel(1125, 225), YELLOW), "invoke moved the object")
        run(cmd="tweenTo", name="box", x=500, y=250, speed=1, **L)
        poll_screen(box, lambda i: near(i.pixel(600, 300), GREEN) and
                    not near(i.pixel(600, 150), GREEN), "tweenTo moved the rectangle down")
        run(cmd="scaleTo", name="box", sx=1, sy=1, speed=1, **L)

        run(cmd="loadFont", name="big", filename=FONT, size=40)
        run(cmd="createTextObject", font="big", name="txt", x=100, y=600, renderOrder=3,
            active=True, text="HHHH", foreground=[255, 255, 0, 255],
            background=[0, 0, 0, 0], maxWidth=600, lineHeight=50, **L)
        poll_screen(box, lambda i: count_near(i, (100, 600, 260, 660), YELLOW) > 50,
                    "the text is drawn in yellow")
        mark = len(box.stdout_lines())
        run(cmd="setText", name="txt", text="HHHHHHHH", **L)
        printed = compact({"cmd": "setText", "name": "txt", "text": "HHHHHHHH",
                           "layer": "remote"}).decode()
        wait_lines(lambda: box.stdout_lines()[mark:], lambda l: l.count(printed) >= 2,
                   "setText is printed twice")
        c.barrier()
        check(box.stdout_lines()[mark:].count(printed) == 2, "setText is printed twice only")
        poll_screen(box, lambda i: count_near(i, (300, 600, 400, 660), YELLOW) > 20,
                    "the longer text reaches further right")
        run(cmd="setTextFont", name="txt", font="system48", **L)
        run(cmd="setTextShadow", name="txt", shadow=2, **L)
        run(cmd="setTextForeground", name="txt", color=[0, 255, 255, 255], **L)
        poll_screen(box, lambda i: count_near(i, (100, 600, 300, 660), CYAN) > 30 and
                    count_near(i, (100, 600, 300, 660), YELLOW) == 0, "the text turns cyan")
        run(cmd="setTextBackground", name="txt", color=[10, 10, 10, 255], **L)
        run(cmd="fadeTextTo", name="txt", speed=0, finalAlpha=0, **L)
        poll_screen(box, lambda i: count_near(i, (100, 600, 300, 660), CYAN) == 0,
                    "fadeTextTo to 0 hides the text")
        # Stopping a blink freezes the text as it stood, so it comes after the colour checks.
        run(cmd="setTextBlink", name="txt", mode="fast", **L)
        run(cmd="setTextBlink", name="txt", mode="none", **L)
        run(cmd="unloadFont", name="big")

        run(cmd="createVideoObject", name="vid", x=1000, y=500, renderOrder=4, active=True,
            filePath=CLIP, loop=True, paused=True, selfDestruct=False, **L)
        run(cmd="playVideo", name="vid", **L)
        poll_screen(box, lambda i: near(i.pixel(1030, 515), (0, 0, 255), 60),
                    "the video plays in the scene")
        run(cmd="createSpriteSheet", name="spr", filePath=ZEN, renderOrder=5, **L)
        run(cmd="playSpriteFromSheet", name="spr", loop=True, **L)

        run(cmd="removeObject", name="img", **L)
        poll_screen(box, lambda i: not near(i.pixel(150, 450), GREY), "the image is removed")

        # No sound file in the fixture: the loaders refuse the clip, the players find nothing.
        for cmd in ("loadSfx", "loadVoice", "loadMusic"):
            run(cmd=cmd, name="s", filePath=CLIP)
            run(cmd=cmd, name="far", filePath="/etc/passwd")
        run(cmd="playSfx", name="s", pan=0.5)
        run(cmd="playMusic", name="s")
        run(cmd="pauseMusic")
        run(cmd="stopMusic")
        run(cmd="playVoice", name="s")
        run(cmd="setLevels")
        wait_lines(box.stderr_lines, lambda l: count_in(l, "Refused file path") >= 3,
                   "three paths outside the assets refused")
        c.barrier()
        check(count_in(box.stderr_lines(), "Refused file path") == 3,
              "only three paths refused: %r" % box.stderr_lines()[-10:])

        mark = len(box.stdout_lines())
        run(cmd="removeLayer", layer="remote")
        printed = compact({"cmd": "removeLayer", "layer": "remote"}).decode()
        wait_lines(lambda: box.stdout_lines()[mark:], lambda l: l.count(printed) >= 2,
                   "removeLayer printed twice")
        poll_screen(box, lambda i: not near(i.pixel(600, 300), GREEN), "the layer is gone")

        other = Client(port)
        used.add("killClients")
        c.send(cmd="killClients")
        c.read_until(b'{"cmd":"die"}')
        other.read_until(b'{"cmd":"die"}')
        c.barrier()
        run(cmd="reset")
        poll_screen(box, lambda i: count_near(i, (0, 0, 80, 30), (255, 0, 0)) == 0,
                    "reset cleared the boot scene's version text")
        used.add("echo")
        check(used == ALL_COMMANDS, "all 40 commands ran: missing %r" % (ALL_COMMANDS - used))
        check(box.proc.poll() is None, "the program still runs")
        bad = [l for l in box.stderr_lines() if l.startswith(("ERROR", "FATAL"))]
        check(not bad, "no fatal lines: %r" % bad)
        box.key("Escape")
        check(box.wait_exit() == 0, "exit code 0 with clients still connected")


def scenario_broadcasts_and_bad_lines(ctx):
    port = free_port()
    with started(ctx, port) as box:
        a, b, big = Client(port), Client(port), Client(port)
        box.wait_stdout_count("^Connected!$", 3)
        errors = len(box.stderr_lines())
        a.send_raw(b'{"cmd":"echo",\r\n\r\n[1,2]\r\n"text"\r\nnull\r\n{"cmd":"echo"} x\r\n')
        big.send_raw(b"{" + b" " * (1 << 20) + b"  ")
        check(big.closed(), "the oversize line closes its connection")
        a.send(cmd="echo", n=1, text="\u00e9")
        want = compact({"cmd": "echo", "n": 1, "text": "\u00e9"})
        check(a.read_until(want) == want, "the sender gets exactly the broadcast")
        check(b.read_until(want) == want, "the other client gets the same bytes")
        expected = {"malformed": 3, "not a JSON object": 3, "longer than": 1}
        reported = lambda lines: {text: count_in(lines, text) for text in expected}
        wait_lines(lambda: box.stderr_lines()[errors:],
                   lambda l: all(reported(l)[t] >= n for t, n in expected.items()),
                   "three malformed lines, three non-objects and one oversize line reported")
        b.close()
        a.send(cmd="echo", n=2)
        a.read_until(compact({"cmd": "echo", "n": 2}))
        got = reported(box.stderr_lines()[errors:])
        check(got == expected, "no more than those reported: %r" % got)
        check(box.proc.poll() is None, "the program still runs")


def scenario_garbage_flood_is_logged_in_bounds(ctx):
    port = free_port()
    with started(ctx, port) as box:
        flood, other = Client(port), Client(port)
        box.wait_stdout_count("^Connected!$", 2)
        names = {c: "Remote client 127.0.0.1:%d: " % c.sock.getsockname()[1]
                 for c in (flood, other)}
        prefix = names.get
        lines = 20000
        flood.send_raw(b"".join(b"garbage \x01 line %d\r\n" % i for i in range(lines)))
        other.send_raw(b"not json either\r\n")
        # Reading goes on: a command behind the garbage runs.
        flood.barrier()
        other.barrier()
        wait_lines(box.stderr_lines, lambda l: count_in(l, prefix(flood)) >= 20,
                   "the flood's first lines are shown")
        wait_lines(box.stderr_lines, lambda l: count_in(l, prefix(other)) >= 1,
                   "the other client's line is shown too")
        flood.barrier()
        shown = count_in(box.stderr_lines(), prefix(flood))
        check(shown == 20, "%d lines of %d shown for the flooding client" % (shown, lines))
        check(not any("\x01" in l for l in box.stderr_lines()), "no control bytes echoed")
        # Its count comes when it leaves.
        flood.close()
        box.wait_stderr(r"^%s%d more bad lines not shown$" % (re.escape(prefix(flood)),
                                                               lines - 20))
        check(box.proc.poll() is None, "the program still runs")


def scenario_clients_past_the_limit_are_refused(ctx):
    port = free_port()
    limit = 256
    with started(ctx, port) as box:
        clients = [Client(port) for _ in range(limit)]
        box.wait_stdout_count("^Connected!$", limit)
        errors = len(box.stderr_lines())
        extra = [Client(port) for _ in range(3)]
        for e in extra:
            check(e.closed(), "a client past the limit is closed")
        wait_lines(lambda: box.stderr_lines()[errors:], lambda l: count_in(l, "refused") >= 1,
                   "the refusal is reported")
        clients[0].close()
        # The slot is free once the server has read that client's end, which nothing prints;
        # a newcomer before then is refused within the same run of refusals.
        deadline = time.monotonic() + 20
        while True:
            late = Client(port)
            try:
                box.wait_stdout_count("^Connected!$", limit + 1, timeout=1)
                break
            except harness.ScenarioFailure:
                check(late.closed(timeout=5), "a client is either accepted or closed")
                check(time.monotonic() < deadline, "a client is accepted once a slot is free")
        late.barrier()
        clients[-1].barrier()
        refusals = count_in(box.stderr_lines()[errors:], "refused")
        check(refusals == 1, "one line for the refused clients, got %d" % refusals)
        for c in clients[1:] + [late] + extra:
            c.close()
        check(box.proc.poll() is None, "the program still runs")


def scenario_client_that_never_reads(ctx):
    port = free_port()
    with started(ctx, port) as box:
        stuck = Client(port, receive_buffer=4096)
        reader = Client(port)
        box.wait_stdout_count("^Connected!$", 2)
        payload = "x" * 200000
        slowest = 0.0
        for i in range(60):
            began = time.monotonic()
            reader.send(cmd="echo", n=i, payload=payload)
            reader.read_until(compact({"cmd": "echo", "n": i, "payload": payload}))
            slowest = max(slowest, time.monotonic() - began)
        box.wait_stderr("fell .* behind: closing the connection")
        check(stuck.closed(), "the client that never reads is closed")
        check(slowest < 1.0, "every echo came back within 1 s (slowest %.2f s)" % slowest)
        # The display keeps its pace: a key line comes back at once.
        mark = len(box.stdout_lines())
        box.key("a")
        box.wait_stdout(r'"cmd":"keyDown"', timeout=2, start=mark)
        check(box.proc.poll() is None, "the program still runs")


def scenario_remote_reset_while_tron_runs(ctx):
    port = free_port()
    with started(ctx, port) as box:
        box.board.wait_events(len(tron_watches.WATCHES), 10, "rx", cmd="0x13")
        c = Client(port)
        c.send(cmd="reset")
        c.barrier()
        mark = len(box.stdout_lines())
        hits = [row[5] for row in tron_watches.WATCHES if "shot hit" in row[0] or
                "Super Pops" in row[0] or "Zen" in row[0]]
        check(len(hits) >= 3, "watches to hit: %r" % hits)
        box.board.send(*["hit %08X" % h for h in hits])
        box.wait_stdout_count("^Framewatch callback called$", len(hits), timeout=20)
        check(any(l.startswith("[EVENT] ") for l in box.stdout_lines()[mark:]), "events ran")
        c.barrier()
        # Alerts slide in and out on their timers; let some of them run against the empty scene.
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            c.barrier()
            time.sleep(0.2)
        check(box.proc.poll() is None, "the program still runs after the hits")
        bad = [l for l in box.stderr_lines() if l.startswith(("ERROR", "FATAL"))]
        check(not bad, "no fatal lines: %r" % bad)
        check(len(box.stdout_lines()) > mark, "the hits were handled")
        box.key("Escape")
        check(box.wait_exit() == 0, "clean exit")


if __name__ == "__main__":
    harness.main([scenario_all_forty_commands, scenario_broadcasts_and_bad_lines,
                  scenario_garbage_flood_is_logged_in_bounds,
                  scenario_clients_past_the_limit_are_refused,
                  scenario_client_that_never_reads, scenario_remote_reset_while_tron_runs])
