#!/usr/bin/env bash
# Installs the dependencies, builds the program and starts it. On a machine without
# /boot/assets (a developer's computer) it runs a demo instead: the program in the test
# sandbox with generated assets, its videos played by ffplay, and a short script of one rule
# set's events (tron by default; or tz, tom, cftbl, custom), on the current display or on
# Xvfb, ending with the path of a contact sheet of its screenshots.
#
#   bash scripts/run.sh [RULE_SET]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/normal -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ -d /boot/assets ]; then
  if [ $# -gt 0 ]; then
    echo "The rule set comes from the game setting of /boot/DisplayConfig.txt; $1 is for the demo"
  fi
  cmake --build build/normal -j"$(nproc)" --target pinball-display
  exec build/normal/pinball-display
fi
cmake --build build/normal -j"$(nproc)" --target pinball-display PlayerStandIn GpioStandIn
demo=(python3 scripts/demo.py --binary build/normal/pinball-display --build-dir build/normal
      "$@")
if [ "$(id -u)" -ne 0 ]; then
  # The sandbox needs root for its private mount namespace.
  exec sudo env DISPLAY="${DISPLAY:-}" XAUTHORITY="${XAUTHORITY:-$HOME/.Xauthority}" "${demo[@]}"
fi
exec "${demo[@]}"
