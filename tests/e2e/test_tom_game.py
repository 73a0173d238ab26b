"""The TOM rule set through the shipped binary: sound commands from the GPIO stand-in, frames
on a pseudo-terminal over the expansion light controller, videos through the recording
player."""

import harness
from harness import check

PLAYER = "/usr/bin/omxplayer"
ASSETS = "/boot/assets/"
STROBE = 5
# Sound keys (bank * 256 + sound) in the order the rule set registers them.
KEYS = [1, 2, 5, 741, 7, 8, 9, 11, 12, 13, 15, 41, 51, 52, 53, 54, 55, 56, 57, 61, 739, 70, 71,
        121, 151, 700, 512, 200, 737]
# Bank-0 commands are single bus bytes.
JACKPOT = 0x39
GAME_OVER = 0x07
LIGHTS_OFF = bytes([0xFE, 0, 0, 0, 0, 0])
JACKPOT_FRAME = bytes([0xFE, 3, 255, 0, 0, 5])
GAME_OVER_FRAME = bytes([0xFE, 3, 170, 0, 0, 9])
NO_DEVICE = "Serial device could not be opened"


def main_video(name):
    return [PLAYER, "-n", "-1", "--no-osd", "--fps", "30", "--win", "0,0,1280,390",
            "--aspect-mode", "stretch", "--orientation", "0", "--threshold", "0",
            "--video_fifo", "1", "--layer", "1000", ASSETS + name]


def tom_box(ctx, **options):
    return ctx.sandbox(game="tom", board=False, aux=False, sound_bus_strobe=STROBE,
                       sound_bus=[], player="sleep", **options)


def scenario_jackpot_and_game_over(ctx):
    with tom_box(ctx, light=True) as box:
        box.start_to_loop()
        lines = box.wait_stdout_count(r"^Added callback at index \d+$", len(KEYS))
        check([int(line.split()[-1]) for line in lines] == KEYS, "registrations: %r" % lines)
        box.wait_stdout("^Sound bus reader started on GPIO line %d$" % STROBE)
        # What the device sends is never read and never disturbs a frame.
        box.write_light(b"\x55\xaa\x0a")
        box.bus(JACKPOT)
        box.wait_stdout(r"^Callback index triggered = 57$")
        box.wait_stdout(r"^\*\*\* JACKPOT SCORED$")
        frame = box.read_light(6)
        check(frame == JACKPOT_FRAME, "jackpot frame: %s" % frame.hex(" "))
        run = box.wait_player_runs(1)[0]
        check(run["argv"] == main_video("jackpot.mp4"), "jackpot video: %r" % run["argv"])
        box.bus(GAME_OVER)
        box.wait_stdout(r"^\*\*\* Game over$")
        frames = box.read_light(12)
        check(frames == LIGHTS_OFF + GAME_OVER_FRAME, "game over frames: %s" % frames.hex(" "))
        # 9 ms later the outro's command 1 falls inside the game over's busy time.
        more = box.read_light(1, timeout=1.5)
        check(more == b"", "nothing after the game over's frames: %s" % more.hex(" "))
        check(len(box.player_runs()) == 1, "no further video: %r" % box.player_runs())
        box.key("Escape")
        check(box.wait_exit() == 0, "Escape ends with exit code 0")
        check(NO_DEVICE not in box.stderr_lines(), "the light controller opened")


def scenario_without_the_light_controller(ctx):
    with tom_box(ctx) as box:
        box.start_to_loop()
        box.wait_stderr("^%s$" % NO_DEVICE)
        box.bus(JACKPOT)
        box.wait_stdout(r"^\*\*\* JACKPOT SCORED$")
        run = box.wait_player_runs(1)[0]
        check(run["argv"] == main_video("jackpot.mp4"), "jackpot video: %r" % run["argv"])
        box.key("Escape")
        check(box.wait_exit() == 0, "Escape ends with exit code 0")
        check(box.stderr_lines().count(NO_DEVICE) == 1, "one line: %r" % box.stderr_lines())


if __name__ == "__main__":
    harness.main([
        scenario_jackpot_and_game_over,
        scenario_without_the_light_controller,
    ])
