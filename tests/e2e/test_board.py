"""The shipped binary against the simulated controller board: handshake, the 77 watch
registrations, watch hits with their debounce, the test keys and the frame dump."""

import contextlib
import os

import harness
from harness import check
import tron_watches

HANDSHAKE_FRAME = "fa 01 f8 15"
ACK = 0x00
REGISTER = 0x13
BONUS_BEGIN = 0x789E027F
LCMB_READY = 0xC5A51768
INTERJECTED_ARGV = ["/usr/bin/omxplayer", "-n", "-1", "--no-osd", "--fps", "30", "--layer", "900",
                    "/boot/assets/Events/LightCycleMultiballReady/clip.mp4"]


@contextlib.contextmanager
def linked(ctx, **options):
    """A run whose board has answered the handshake and taken all 77 registrations."""
    with ctx.sandbox(**options) as box:
        box.start()
        box.board.wait_events(len(tron_watches.WATCHES), 10, "rx", cmd="0x%02x" % REGISTER)
        yield box


def scenario_handshake_then_77_registrations_in_table_order(ctx):
    with ctx.sandbox() as box:
        box.start()
        box.board.wait_events(len(tron_watches.WATCHES), 10, "rx", cmd="0x13")
        first = box.board.events("rx")[0]
        check(first["raw"] == HANDSHAKE_FRAME, "first frame is the handshake, got %s" % first["raw"])
        handshake_reply = box.board.events("reply", what="handshake")[0]
        registrations = box.board.events("rx", cmd="0x13")
        check(all(r["t"] >= handshake_reply["t"] for r in registrations),
              "registrations come after the board's handshake reply")
        got = box.board.received(REGISTER)
        want = [tron_watches.registration_payload(row) for row in tron_watches.WATCHES]
        for i, (g, w) in enumerate(zip(got, want)):
            check(g == w, "registration %d (%s): %s, expected %s"
                  % (i + 1, tron_watches.WATCHES[i][0], g.hex(" "), w.hex(" ")))
        check(len(got) == len(want), "%d registrations" % len(got))
        box.wait_stdout(r"^\[\d+\] Got handshake from controller board$")


def scenario_watch_hit_and_debounce(ctx):
    with linked(ctx, player="sleep") as box:
        mark = len(box.stdout_lines())
        acks_before = len(box.board.events("rx", cmd="0x00"))
        box.board.send("hit %08X" % LCMB_READY)
        box.wait_stdout(r"^\[\d+\] Got frame watch hit at 0xc5a51768$", start=mark)
        hit = box.stdout_index(r"Got frame watch hit at 0xc5a51768", mark)
        lines = box.stdout_lines()
        box.wait_stdout("^Framewatch callback called$", start=hit)
        lines = box.stdout_lines()
        check(lines[hit + 1:hit + 3] == ["FRAME WATCH Light cycle multiball ready HIT",
                                         "Calling framewatch callback..."],
              "hit lines: %r" % lines[hit + 1:hit + 3])
        box.wait_stdout(r"^\[EVENT\] LightCycle MB ready triggered$", start=hit)
        runs = box.wait_player_runs(2)
        check(runs[-1]["argv"] == INTERJECTED_ARGV, "interjected player argv %r" % runs[-1]["argv"])
        box.board.wait_events(acks_before + 1, 5, "rx", cmd="0x00")

        mark = len(box.stdout_lines())
        box.board.send("hit %08X" % LCMB_READY)
        box.wait_stdout(r"^Hit frame watch c5a51768, but last hit was \d+ ms ago. Ignoring$",
                        start=mark)
        after = box.stdout_lines()[mark:]
        check(not any("Calling framewatch callback" in l for l in after),
              "a second hit within 8 s runs no handler")
        check(len(box.player_runs()) == 2, "and starts no player")


def scenario_unknown_checksum_is_ignored(ctx):
    with linked(ctx) as box:
        box.board.send("hit 12345678", "sync after")
        box.board.wait_events(1, 5, "sync", tag="after")
        box.key("a")
        box.wait_stdout(r'^\{"cmd":"keyUp","key":1,"modifier":0\}$')
        check(not any("12345678" in l for l in box.stdout_lines()), "no line for an unknown hit")


def scenario_keys_and_escape(ctx):
    with linked(ctx) as box:
        mark = len(box.stdout_lines())
        for name in ("a", "0", "slash", "F1"):
            box.key(name)
        box.key("d")
        box.wait_stdout(r'^\{"cmd":"keyUp","key":4,"modifier":0\}$', start=mark)
        keys = [l for l in box.stdout_lines()[mark:] if l.startswith('{"cmd"')]
        numbers = [1, 27, 74, 58, 4]
        want = []
        for n in numbers:
            want += ['{"cmd":"keyDown","key":%d,"modifier":0}' % n,
                     '{"cmd":"keyUp","key":%d,"modifier":0}' % n]
        check(keys == want, "key lines %r" % keys)
        box.wait_stdout("^FRAME WATCH Bonus Begin HIT$", start=mark)
        box.wait_stdout(r"^\[EVENT\] End of ball triggered$", start=mark)
        mark = len(box.stdout_lines())
        box.key_down("Escape")
        check(box.wait_exit() == 0, "Escape ends with exit code 0")
        check(not any('"key":27' in l for l in box.stdout_lines()[mark:]),
              "no key line for Escape")


def scenario_frame_dump_from_the_board(ctx):
    with linked(ctx) as box:
        box.board.send("dump 512")
        box.wait_stdout(r"^\[\d+\] Saved frame to disk$")
        box.wait_stdout(r"^\[\d+\] Retrieving frame data$")
        with open(os.path.join(box.work_dir, "dmdframe.bin"), "rb") as f:
            data = f.read()
        check(data == bytes(i & 0xFF for i in range(512)), "dmdframe.bin holds the 512 bytes")


if __name__ == "__main__":
    harness.main([
        scenario_handshake_then_77_registrations_in_table_order,
        scenario_watch_hit_and_debounce,
        scenario_unknown_checksum_is_ignored,
        scenario_keys_and_escape,
        scenario_frame_dump_from_the_board,
    ])
