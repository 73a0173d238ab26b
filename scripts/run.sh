#!/usr/bin/env bash
# Installs the dependencies, builds the program and starts it. On a machine without
# /boot/assets (a developer's computer) it runs a demo instead: the program in the test
# sandbox with generated assets and a simulated board playing a few watch hits, on the
# current display or on Xvfb, ending with a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/normal -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ -d /boot/assets ]; then
  cmake --build build/normal -j"$(nproc)" --target pinball-display
  exec build/normal/pinball-display
fi
cmake --build build/normal -j"$(nproc)" --target pinball-display PlayerStandIn
demo=(python3 scripts/demo.py --binary build/normal/pinball-display --build-dir build/normal)
if [ "$(id -u)" -ne 0 ]; then
  # The sandbox needs root for its private mount namespace.
  exec sudo env DISPLAY="${DISPLAY:-}" XAUTHORITY="${XAUTHORITY:-$HOME/.Xauthority}" "${demo[@]}"
fi
exec "${demo[@]}"
