# Debian packages the build and the tests need; sourced by scripts/run and scripts/test.
# Only what dpkg reports missing is handed to apt-get, so a prepared machine builds at once.

RUN_PACKAGES=(build-essential cmake ninja-build pkg-config ccache
  libsdl2-dev zlib1g-dev libfluidsynth-dev librtmidi-dev libstb-dev libadplug-dev)
TEST_PACKAGES=(clang libclang-rt-14-dev libgtest-dev libbenchmark-dev lld netpbm sox libsox-fmt-all python3 python3-mido xvfb xdotool
  x11-utils xfonts-base timgm6mb-soundfont)

ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed"; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}" >&2
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}
