#!/usr/bin/env bash
# Installs what building for the cabinet's ARM board needs: Debian's cross compiler and
# qemu-user on this machine, and a Debian sysroot holding the target's -dev packages.
# Usage: bash scripts/install-cross-deps.sh armhf|arm64
#
# The target's packages go into a sysroot folder of their own (PD_SYSROOT, default
# build/sysroots/ARCH), not into this machine's package set: multiarch -dev packages must
# match the installed native packages' versions exactly, so installing them would upgrade or
# remove native packages whenever the archive is newer than this machine.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps-common.sh
arch=${1:-}
case $arch in
  armhf) triplet=arm-linux-gnueabihf ;;
  arm64) triplet=aarch64-linux-gnu ;;
  *) echo "usage: $0 armhf|arm64" >&2; exit 2 ;;
esac
sysroot=${PD_SYSROOT:-build/sysroots/$arch}
target_packages=(libc6-dev libstdc++-12-dev "${dev_packages[@]}")

# Host tools. This only adds packages, and stops rather than upgrade, downgrade or remove any
# installed one (other builds may be using them).
install_missing --only-add cmake pkg-config "g++-$triplet" qemu-user-static mmdebstrap

# The sysroot: the target's packages and their dependencies, unpacked (no maintainer scripts
# run, so no emulation is needed), from the same archive as this machine's own packages.
# Remade whenever this script or the shared list (its packages, its layout) changes.
stamp="$arch $(cat scripts/install-cross-deps.sh scripts/deps-common.sh | sha256sum | cut -d' ' -f1)"
if [ -f "$sysroot/.packages" ] && [ "$(cat "$sysroot/.packages")" = "$stamp" ]; then
  echo "Sysroot $sysroot is up to date"
  exit 0
fi
sources=()
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && grep -qE '^[[:space:]]*(deb|Types:)' "$f" && sources+=("$f")
done
if [ ${#sources[@]} -eq 0 ]; then
  echo "No apt sources found in /etc/apt" >&2
  exit 1
fi
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
include=$(IFS=,; echo "${target_packages[*]}")
$sudo rm -rf "$sysroot.new"
mkdir -p "$(dirname "$sysroot")"
echo "Making the $arch sysroot in $sysroot"
$sudo mmdebstrap --mode=root --variant=extract --architectures="$arch" --include="$include" \
  "$suite" "$sysroot.new" "${sources[@]}"
if [ -n "$sudo" ]; then $sudo chown -R "$(id -u):$(id -g)" "$sysroot.new"; fi
# Library links that point at absolute paths would leave the sysroot: make them relative.
root=$(cd "$sysroot.new" && pwd)
find "$root/usr" "$root/lib" -type l -lname '/*' | while read -r link; do
  target=$(readlink "$link")
  ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$root$target")" "$link"
done
# qemu-user looks up absolute paths in the sysroot first: keep out the folders a test writes
# to, and the target's programs (a build runs this machine's own).
rm -rf "$root/tmp" "$root/dev" "$root/var" "$root/run" \
  "$root/bin" "$root/sbin" "$root/usr/bin" "$root/usr/sbin"
echo "$stamp" > "$root/.packages"
rm -rf "$sysroot"
mv "$root" "$sysroot"
