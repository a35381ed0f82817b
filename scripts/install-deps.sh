#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and runs with. Idempotent:
# packages already present are skipped, and apt's lists are fetched only when needed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libgl-dev libglu1-mesa-dev libegl1 libgl1-mesa-dri libegl-mesa0
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev llvm clang-format
  libstb-dev libsndfile1-dev libcli11-dev
  xvfb xauth xdotool x11-utils x11-apps xfonts-base libx11-dev
  python3
  g++-mingw-w64-x86-64 wine wine64
  ffmpeg
)
# Optional extras for the benchmarks and the sound comparison: only with QUILLARION_EXTRAS=1.
if [ "${QUILLARION_EXTRAS:-0}" = 1 ]; then
  packages+=(libxmp-dev libgif-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
