#!/usr/bin/env bash
# Builds the program and its tests for the cabinet's ARM board and runs the unit tests under
# qemu-user. Usage: bash scripts/cross-test.sh armhf|arm64
# The build goes to build/ARCH; the sysroot comes from scripts/install-cross-deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-}
case $arch in
  armhf|arm64) ;;
  *) echo "usage: $0 armhf|arm64" >&2; exit 2 ;;
esac
jobs=${PD_JOBS:-$(nproc)}
bash scripts/install-cross-deps.sh "$arch"
sysroot=$(cd "${PD_SYSROOT:-build/sysroots/$arch}" && pwd)

dir=build/$arch
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-$arch.cmake" \
  -DPD_SYSROOT="$sysroot" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$dir" -j"$jobs"

echo "Left out of the $arch run: the end-to-end scenarios (label e2e). They start the shipped" \
  "binary, which then starts helper programs of its own architecture: qemu-user runs those only" \
  "through a binfmt_misc registration for the whole machine, which this script does not make."
# glibc's posix_spawn reports a program that cannot be run from the child through memory the two
# share until the exec; qemu-user makes that a plain fork, so the start "succeeds" and the child
# ends with status 127 (tests/qemu/SpawnMissing.c, run by tests/qemu/show.sh).
emulator_differs='^Videos\.AMissing(Interjected)?Player'
echo "Left out of the $arch run: the two tests of a player program that cannot be run" \
  "($emulator_differs): under qemu-user posix_spawn cannot see the failed exec."
(cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 900 -LE e2e -E "$emulator_differs")
