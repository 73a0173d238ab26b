#!/usr/bin/env bash
# Installs what the program, its tests and its tools need from Debian's packages.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/deps-common.sh"
install_missing \
  build-essential cmake pkg-config clang libclang-rt-14-dev \
  "${dev_packages[@]}" googletest \
  python3 util-linux xvfb xauth xdotool xcompmgr imagemagick ffmpeg fonts-dejavu-core \
  linux-perf
