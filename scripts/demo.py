#!/usr/bin/env python3
"""Demo run for a machine without "/boot/assets": the program in the end-to-end sandbox with
the generated assets, the simulated board playing a short series of watch hits, on the current
display (or on Xvfb when there is none); a screenshot is saved at the end.

    python3 scripts/demo.py --binary build/normal/pinball-display --build-dir build/normal \
        [--screenshot FILE]
"""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402

# (seconds after the board link is up, watch name, checksum)
SCRIPT = [
    (1.0, "Quorra multiball start", 0xFE232C2B),
    (3.0, "Ball added", 0xE62EBA34),
    (5.0, "Quorra shot hit", 0x2884B813),
    (7.0, "Light cycle multiball ready", 0xC5A51768),
    (9.0, "ZEN", 0xD77E4C90),
    (9.6, None, None),  # screenshot while the ZEN alert is in
    (11.0, "Bonus Begin", 0x789E027F),
]
PLAYER_SECONDS = 1.5


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--screenshot")
    args = parser.parse_args()
    reason = harness.skip_reason()
    if reason:
        print("The demo cannot run here: " + reason)
        return 1
    screenshot = os.path.abspath(args.screenshot or os.path.join(args.build_dir, "demo.png"))
    ctx = harness.Context(args.binary, args.build_dir, use_current_display=True)
    where = "the current display" if ctx.display.proc is None else "Xvfb"
    print("No /boot/assets here: running a demo in a sandbox with generated assets and a "
          "simulated board on %s (%s); screenshot: %s" % (where, ctx.display.name, screenshot),
          flush=True)
    try:
        with ctx.sandbox(config="width=0\nheight=0\n", player=PLAYER_SECONDS) as box:
            box.start()
            box.board.wait_events(77, 15, "rx", cmd="0x13")
            began = time.monotonic()
            for at, name, checksum in SCRIPT:
                time.sleep(max(0.0, began + at - time.monotonic()))
                if name is None:
                    box.save_screenshot(screenshot)
                else:
                    box.board.send("hit %08X" % checksum)
            time.sleep(1.0)
            box.key("Escape")
            code = box.wait_exit()
            events = [l for l in box.stdout_lines() if l.startswith("[EVENT]")]
            players = len(box.player_runs())
    finally:
        ctx.close()
    for line in events:
        print("  " + line)
    print("The program ended with exit code %d; %d player starts; screenshot saved to %s"
          % (code, players, screenshot))
    return code


if __name__ == "__main__":
    sys.exit(main())
