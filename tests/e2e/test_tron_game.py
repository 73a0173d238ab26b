"""A scripted TRON game through the shipped binary: screens from the simulated board, videos
through the recording player, alerts on the screen, lamps and the motor on the devices."""

import time

import harness
from harness import check
import tron_fixtures

PLAYER = "/usr/bin/omxplayer"
ASSETS = "/boot/assets/"

# Watch checksums as the simulated board reports them.
TITLE = "DE0F8662"
SKILL_SHOT = "0D58496D"
DISC_START = "362BAF7B"
DISC_JACKPOT = "6E051B83"
DISC_RESTART = "42509B01"
QUORRA_SHOT = "2884B813"
EXTRA_BALL = "16197633"
RECOGNIZER = "782B4893"
DISC_BATTLE = "6AD952CD"
CLU_START = "EE9963E1"
GAME_OVER = "F0291B0B"


def clip(folder):
    return ASSETS + folder + "/clip.mp4"


def main_video(folder, layer):
    return [PLAYER, "--loop", "-n", "-1", "--no-osd", "--fps", "30", "--win", "0,0,1366,768",
            "--aspect-mode", "stretch", "--orientation", "0", "--threshold", "0",
            "--video_fifo", "1", "--layer", str(layer), clip(folder)]


def interjected(folder):
    return [PLAYER, "-n", "-1", "--no-osd", "--fps", "30", "--layer", "900", clip(folder)]


def aux(*data):
    return " ".join("%02x" % b for b in data)


def pattern(lamp, value, last=0):
    return aux(2, lamp, *value.to_bytes(4, "big"), last)


def motor(position):
    return aux(4, position, 0, 0, 0, 0, 0)


HALF_PATTERNS = [pattern(lamp, 0xFF00FF00 if lamp < 12 else 0x00FF00FF) for lamp in range(24)]
GAMEPLAY_PATTERNS = [pattern(lamp, 0xFFFFFFFF) for lamp in range(24)]
RED_ALL = bytes([0x20, 0, 255, 0, 0, 0, 0, 23])


class Game:
    """One running machine with helpers over its board, devices and player log."""

    def __init__(self, box):
        self.box = box
        self.board = box.board

    def hit(self, checksum, expect):
        """Sends a watch hit and waits for the line it must print; returns that line's index."""
        start = len(self.box.stdout_lines())
        self.board.send("hit " + checksum)
        self.box.wait_stdout(expect, start=start)
        return self.box.stdout_index(expect, start)

    def aux_count(self):
        return len(self.board.events("aux"))

    def aux_since(self, count):
        return self.board.events("aux")[count:]

    def wait_aux(self, count, more, timeout=10):
        return self.board.wait_events(count + more, timeout, "aux")[count:count + more]

    def wait_motor(self, count, n, timeout=10):
        """The first n motor commands on the auxiliary device after its first count commands."""
        deadline = time.monotonic() + timeout
        while True:
            moves = [e for e in self.aux_since(count) if e["bytes"].startswith("04 ")]
            if len(moves) >= n or time.monotonic() > deadline:
                check(len(moves) >= n, "%d motor moves expected, saw %r" % (n, moves))
                return moves[:n]
            time.sleep(0.05)

    def colours_since(self, count):
        return self.board.received(0x20)[count:]

    def player_run(self, index, timeout=10):
        return self.box.wait_player_runs(index + 1, timeout)[index]


def scenario_scripted_game(ctx):
    with ctx.sandbox(player="sleep") as box:
        box.start()
        game = Game(box)
        box.wait_stdout("Entering run loop", timeout=20)
        game.board.wait_events(77, 20, "rx", cmd="0x13")

        # Boot: the gameplay video loops on layer 1000 and the motor goes to 30.
        boot = game.player_run(0)
        check(boot["argv"] == main_video("Modes/Gameplay", 1000), "boot video: %r" % boot["argv"])
        check(game.wait_aux(0, 1)[0]["bytes"] == motor(30), "boot motor move")

        # Title screen: the auxiliary device is already connected, so the call changes nothing.
        game.hit(TITLE, r"^GOT TITLE SCREEN$")
        check(sum("Connected to aux device" in line for line in box.stdout_lines()) == 1,
              "aux device connected once")

        # Ball start: the skill shot interjects its clip on layer 900.
        box.set_player("exit")
        game.hit(SKILL_SHOT, r"^\[EVENT\] Skillshot triggered$")
        run = game.player_run(1)
        check(run["argv"] == interjected("Events/Skillshot"), "skill-shot clip: %r" % run["argv"])
        box.wait_stdout(r"^Interjected video done playing\.\.\. end of routine$")

        # Disc multiball: the mode video replaces the gameplay video one layer up.
        box.set_player("sleep")
        game.hit(DISC_START, r"^\[EVENT\] DISC MB start triggered$")
        run = game.player_run(2)
        check(run["argv"] == main_video("Modes/DiscMultiball", 1001), "disc video: %r" % run["argv"])
        box.wait_stdout(r"Stopping current video \(delayed\) pid = %d$" % boot["pid"])
        box.wait_stdout(r"KILLING VIDEO NOW %d$" % boot["pid"], timeout=8)

        # A jackpot in the running mode: its clip, then its completion once the player ends.
        box.set_player("exit")
        aux_before, colours_before = game.aux_count(), len(game.colours_since(0))
        jackpot_at = time.monotonic()
        game.hit(DISC_JACKPOT, r"^\[EVENT\] DISC MB jackpot triggered$")
        run = game.player_run(3)
        check(run["argv"] == interjected("Events/DiscMultiballJackpot"),
              "jackpot clip: %r" % run["argv"])
        done = box.stdout_index(r"^Interjected video done playing\.\.\. end of routine$", 0)
        box.wait_stdout(r"^Interjected video done playing\.\.\. end of routine$", start=done + 1)
        flash = [e["bytes"] for e in game.wait_aux(aux_before, 24)]
        check(flash == HALF_PATTERNS, "jackpot patterns: %r" % flash)
        game.board.wait_events(colours_before + 1, 5, "rx", cmd="0x20")
        check(game.colours_since(colours_before)[:1] == [RED_ALL], "jackpot red")

        # 3500 ms later the disc look comes back (the same patterns again).
        restore = game.wait_aux(aux_before + 24, 24, timeout=8)
        check([e["bytes"] for e in restore] == HALF_PATTERNS, "disc look restored")
        delay = restore[0]["mono"] - jackpot_at
        check(3.3 < delay < 5.0, "restore after %.2f s, not 3.5" % delay)

        # An alert slides in on the right, stays, and slides out again.
        game.hit(QUORRA_SHOT, r"^\[EVENT\] Quorra hit triggered$")
        shown_at = time.monotonic()
        time.sleep(1.5)
        shot = box.screenshot()
        cyan = tron_fixtures.ALERT_IMAGES["Modes/QuorraMultiball/quorra_hit.png"]
        check(harness.near(shot.pixel(1100, 260), cyan), "alert shown: %r" % (shot.pixel(1100, 260),))
        box.wait_stdout(r"^Expire right alert$", timeout=5)
        check(time.monotonic() - shown_at > 3.3, "alert expired too early")
        time.sleep(1.5)
        shot = box.screenshot()
        check(not harness.near(shot.pixel(1100, 260), cyan), "alert gone")

        # The end of the mode: the gameplay look and the gameplay video.
        box.set_player("sleep")
        aux_before = game.aux_count()
        game.hit(DISC_RESTART, r"^\[EVENT\] DISC MB end triggered$")
        run = game.player_run(4)
        check(run["argv"] == main_video("Modes/Gameplay", 1002), "gameplay video: %r" % run["argv"])
        look = [e["bytes"] for e in game.wait_aux(aux_before, 24)]
        check(look == GAMEPLAY_PATTERNS, "gameplay patterns: %r" % look)

        # Extra ball.
        box.set_player("exit")
        game.hit(EXTRA_BALL, r"^\[EVENT\] Extra ball triggered$")
        run = game.player_run(5)
        check(run["argv"] == interjected("Events/ExtraBall"), "extra-ball clip: %r" % run["argv"])

        # The recognizer teases the motor: 50 at once, 10 after 1.4 s, 30 after 4.2 s.
        aux_before = game.aux_count()
        game.hit(RECOGNIZER, r"^\[EVENT\] Recognizer shot triggered$")
        moves = game.wait_motor(aux_before, 3)
        check([e["bytes"] for e in moves] == [motor(50), motor(10), motor(30)],
              "tease moves: %r" % [e["bytes"] for e in moves])
        gaps = [(moves[i + 1]["t"] - moves[0]["t"]) / 1000.0 for i in range(2)]
        check(1.3 < gaps[0] < 1.9 and 4.1 < gaps[1] < 4.8, "tease timing %r" % gaps)

        # Disc battle: the motor swings every 2.8 s until game over.
        aux_before = game.aux_count()
        game.hit(DISC_BATTLE, r"^\[MOTOR\] Moving motor to 50$")
        swing = game.wait_motor(aux_before, 2, timeout=6)
        check([e["bytes"] for e in swing] == [motor(50), motor(10)],
              "oscillation: %r" % [e["bytes"] for e in swing])
        period = (swing[1]["t"] - swing[0]["t"]) / 1000.0
        check(2.7 < period < 3.4, "oscillation period %.2f s" % period)

        # Game over with a mode running: lamps, motor to 30, the list cleared, gameplay video.
        aux_before = game.aux_count()
        game.hit(CLU_START, r"^\[EVENT\] CLU triggered$")
        check(game.wait_aux(aux_before, 1)[0]["bytes"] == pattern(0, 0xFFFFFFFF, 23),
              "CLU lamps all on")
        aux_before += 1
        game.hit(GAME_OVER, r"^\[EVENT\] Game over triggered$")
        over = [e["bytes"] for e in game.wait_aux(aux_before, 25)]
        check(over == GAMEPLAY_PATTERNS + [motor(30)], "game-over lamps and motor: %r" % over)
        time.sleep(3.5)
        check(all(not e["bytes"].startswith("04 ") for e in game.aux_since(aux_before + 25)),
              "the oscillation stopped")

        # Bytes from the auxiliary device are echoed raw.
        box.write_aux(b"tron\x01")
        harness.wait_until("aux echo", lambda: b"tron\x01" in box.stdout_bytes() or None,
                           timeout=5, step=0.05)


if __name__ == "__main__":
    harness.main([scenario_scripted_game])
