#!/usr/bin/env bash
# Installs the Debian packages the project needs, by named group:
#   run      building and running the intro, and recording it as a video (scripts/run.sh)
#   test     the test suites, the sanitizers, the fuzz targets, the format check, the
#            end-to-end tests on a virtual display and the sound device's test on a sound
#            server of its own (scripts/test.sh)
#   windows  the mingw-w64 cross-build and Wine (scripts/build-windows.sh)
#   bench    the libraries the benchmarks compare against (bench/run.sh)
#   web      the Emscripten build (scripts/build-web.sh): emscripten, with its own clang, lld,
#            binaryen and node
#   web-test the headless Chromium and Firefox that the web page's test drives, with a virtual
#            display and a silent sound server for Firefox
# Usage: scripts/install-deps.sh [GROUP...]   (default: run)
# Idempotent: packages already present are skipped, and apt's lists are fetched only when
# something is missing. Prints one line per step, and apt's output only when a step fails.
set -euo pipefail

# The packages of one group, on one line.
group_packages() {
  case $1 in
    run)
      echo build-essential cmake ninja-build pkg-config git \
        libsdl2-dev zlib1g-dev libzopfli-dev libgl-dev libglu1-mesa-dev libegl1 libgl1-mesa-dri libegl-mesa0 \
        libstb-dev libsndfile1-dev libcli11-dev ffmpeg ;;
    test)
      echo googletest libgtest-dev libgmock-dev libbenchmark-dev \
        clang libclang-rt-14-dev llvm clang-format \
        xvfb xauth xdotool x11-utils x11-apps xfonts-base libx11-dev python3 pulseaudio pulseaudio-utils ;;
    windows)
      echo cmake ninja-build googletest g++-mingw-w64-x86-64 wine wine64 icoutils ;;
    bench)
      echo libxmp-dev libgif-dev ;;
    web)
      echo emscripten cmake ninja-build gzip python3 ;;
    web-test)
      echo chromium firefox-esr xvfb pulseaudio python3 python3-websocket ;;
    *)
      echo "install-deps.sh: unknown group '$1' (run, test, windows, bench, web, web-test)" >&2
      return 1 ;;
  esac
}

# What a group is for, as the progress line says it.
group_purpose() {
  case $1 in
    run) echo "to build and run the intro" ;;
    test) echo "for the tests" ;;
    windows) echo "for the Windows build" ;;
    bench) echo "for the benchmarks' comparisons" ;;
    web) echo "for the web build" ;;
    web-test) echo "for the web page's test" ;;
  esac
}

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(run)

declare -A missing
any_missing=0
for group in "${groups[@]}"; do
  packages=$(group_packages "$group")
  missing[$group]=""
  for p in $packages; do
    if ! installed "$p"; then
      missing[$group]+=" $p"
      any_missing=1
    fi
  done
done
[ $any_missing = 1 ] || exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# Runs one step quietly; on failure shows its output and stops.
step() {
  local line=$1
  shift
  echo "$line"
  if ! "$@" > "$log" 2>&1; then
    cat "$log"
    echo "install-deps.sh: failed: $*" >&2
    exit 1
  fi
}

step "Fetching the Debian package lists..." $SUDO apt-get update
for group in "${groups[@]}"; do
  read -r -a packages <<< "${missing[$group]}"
  [ ${#packages[@]} -gt 0 ] || continue
  step "Installing ${#packages[@]} packages $(group_purpose "$group") (first run only)..." \
    $SUDO apt-get install -y --no-install-recommends "${packages[@]}"
done
