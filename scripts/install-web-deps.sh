#!/usr/bin/env bash
# Installs the Debian packages of the web build and its tests, when missing:
#   install-web-deps.sh build   emscripten (with its own clang, lld, binaryen and node)
#   install-web-deps.sh test    also chromium and python3-websocket, which drive the page
set -euo pipefail

packages=(emscripten cmake ninja-build gzip)
if [ "${1:-build}" = test ]; then
  packages+=(chromium python3 python3-websocket)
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
