# What scripts/install-deps.sh and scripts/install-cross-deps.sh share; sourced by both.

# The -dev packages of the libraries the program and its unit tests build against.
dev_packages=(
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
  nlohmann-json3-dev libtinyxml2-dev libboost-dev libboost-system-dev libgpiod-dev
  libgtest-dev
)

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

# install_missing [--only-add] PACKAGE...: installs the packages that are not installed yet.
# With --only-add the plan is simulated first, and nothing is installed when it would upgrade,
# downgrade or remove an installed package.
install_missing() {
  local only_add=false
  if [ "${1:-}" = --only-add ]; then only_add=true; shift; fi
  local missing=() p plan
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  $sudo apt-get update
  if $only_add; then
    plan=$(apt-get -s install --no-install-recommends "${missing[@]}")
    # "Inst name [installed version] (new version ...)" replaces an installed package.
    if grep -E '^Remv |^Inst [^ ]+ \[' <<<"$plan"; then
      echo "Installing ${missing[*]} would change the installed packages above; install them by hand" >&2
      return 1
    fi
  fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}
