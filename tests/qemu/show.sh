#!/usr/bin/env bash
# Builds the small C programs beside this script for ARCH and runs them under qemu-user, in the
# set-ups that tell faults of the emulator and of the test set-up from faults of the program.
# Usage: bash tests/qemu/show.sh armhf|arm64 (after bash scripts/install-cross-deps.sh ARCH)
set -euo pipefail
cd "$(dirname "$0")/../.."
arch=${1:-}
case $arch in
  armhf) triplet=arm-linux-gnueabihf; qemu=qemu-arm-static ;;
  arm64) triplet=aarch64-linux-gnu; qemu=qemu-aarch64-static ;;
  *) echo "usage: $0 armhf|arm64" >&2; exit 2 ;;
esac
sysroot=$(cd "${PD_SYSROOT:-build/sysroots/$arch}" && pwd)
out=build/qemu-$arch
mkdir -p "$out"

libdirs=$sysroot/usr/lib/$triplet:$sysroot/lib/$triplet:$sysroot/usr/lib/$triplet/pulseaudio
sdl=$(PKG_CONFIG_LIBDIR="$sysroot/usr/lib/$triplet/pkgconfig" PKG_CONFIG_SYSROOT_DIR="$sysroot" \
  pkg-config --cflags --libs sdl2)
cc=("$triplet-gcc" --sysroot="$sysroot" -O2 -Wall -Wl,-rpath-link,"$libdirs")
"${cc[@]}" tests/qemu/ThreadStart.c -o "$out/ThreadStart" -pthread
# shellcheck disable=SC2086
"${cc[@]}" tests/qemu/SdlTimerInit.c -o "$out/SdlTimerInit" $sdl
"${cc[@]}" tests/qemu/ReaddirCookies.c -o "$out/ReaddirCookies"
"${cc[@]}" -D_FILE_OFFSET_BITS=64 tests/qemu/ReaddirCookies.c -o "$out/ReaddirCookies64"
"${cc[@]}" tests/qemu/SpawnMissing.c -o "$out/SpawnMissing"

show() {
  local what=$1; shift
  local said status=0
  said=$(timeout 20 "$@" 2>&1) || status=$?
  if [ "$status" -eq 124 ]; then said="still running after 20 s, stopped"; fi
  printf '%-56s exit %3d: %s\n' "$what" "$status" "$(tail -n 1 <<<"$said")"
}

# The target's own loader and libraries, as the tests run.
own=("$qemu" -L "$sysroot" -E SDL_VIDEODRIVER=dummy)
# The cross compiler's loader with the distribution's libraries (libc among them).
mixed=("$qemu" -L "/usr/$triplet" -E LD_LIBRARY_PATH="$libdirs" -E SDL_VIDEODRIVER=dummy)

echo "== $arch, target root $sysroot"
show "thread, own root" "${own[@]}" "$out/ThreadStart"
show "thread, cross loader + distribution libc" "${mixed[@]}" "$out/ThreadStart"
show "thread, cross loader + its own libc" "$qemu" -L "/usr/$triplet" "$out/ThreadStart"
show "SDL_Init(TIMER), own root" "${own[@]}" "$out/SdlTimerInit"
show "SDL_Init(TIMER), cross loader + distribution libc" "${mixed[@]}" "$out/SdlTimerInit"
show "SDL_Init(VIDEO), cross loader + distribution libc" "${mixed[@]}" "$out/SdlTimerInit" video
echo "readdir of $out ($(stat -f -c %T "$out")):"
show "  32-bit file offsets" "${own[@]}" "$out/ReaddirCookies" "$out"
show "  64-bit file offsets" "${own[@]}" "$out/ReaddirCookies64" "$out"
show "posix_spawn of a missing program" "${own[@]}" "$out/SpawnMissing"
