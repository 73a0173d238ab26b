#!/usr/bin/env python3
"""Demo run for a machine without "/boot/assets": the program in the end-to-end sandbox with
generated assets that show their names, its videos played by ffplay through the demo's player
(scripts/demolib/player.py), and a short script of one rule set's events: board hits for
TRON, sound commands on the simulated sound bus for the others. It prints a record of what the
program did with each event, saves screenshots at the script's moments and ends with the
path of their contact sheet. It runs on the current display, or on Xvfb when there is none.

    python3 scripts/demo.py --binary build/normal/pinball-display --build-dir build/normal \
        [RULE_SET]

RULE_SET is one of the names below (default tron).
"""

import argparse
import importlib
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from demolib import runner  # noqa: E402
from demolib.runner import harness  # noqa: E402

# The rule sets with a demo, each a module of demolib/rulesets.
RULE_SETS = ("tron", "tz", "tom", "cftbl", "custom")
DEFAULT = "tron"


def load(name):
    return importlib.import_module("demolib.rulesets." + name)


def main(argv=None):
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("rule_set", nargs="?", default=DEFAULT)
    args = parser.parse_args(argv)
    if args.rule_set not in RULE_SETS:
        print("No demo for a rule set %r: the demo knows %s" % (args.rule_set,
                                                                 ", ".join(RULE_SETS)))
        return 2
    reason = harness.skip_reason()
    missing = [tool for tool in runner.TOOLS if shutil.which(tool) is None]
    if not reason and missing:
        reason = "the demo needs %s" % ", ".join(missing)
    if reason:
        print("The demo cannot run here: " + reason)
        return 1
    ruleset = load(args.rule_set)
    ctx = harness.Context(args.binary, args.build_dir, use_current_display=True)
    where = "the current display" if ctx.display.proc is None else "Xvfb"
    print("No /boot/assets here: running the %s demo in a sandbox with generated assets on %s "
          "(%s)" % (ruleset.TITLE, where, ctx.display.name), flush=True)
    try:
        code, _sheet, _record = runner.run(ctx, ruleset, args.build_dir)
    except (runner.DemoError, harness.ScenarioFailure) as e:
        print("The demo stopped: %s" % e)
        return 1
    finally:
        ctx.close()
    return code


if __name__ == "__main__":
    sys.exit(main())
