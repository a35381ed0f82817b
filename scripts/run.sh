#!/usr/bin/env bash
# Builds the intro and runs it. Complete on a fresh Debian 12 machine. Without a display it
# records the first 10 seconds offscreen instead (PNG frames and the song as WAV).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=${QUILLARION_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLARION_TESTS=OFF -DQUILLARION_BENCH=OFF > /dev/null

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    out=out/capture
    echo "No display found: writing a 10-second capture of the intro to $out/ instead."
    cmake --build "$build" -j"$(nproc)" --target quillarion-capture > /dev/null
    rm -rf "$out"
    exec "$build/tools/capture/quillarion-capture" --fps 60 --seconds 10 --out "$out"
fi

cmake --build "$build" -j"$(nproc)" --target quillarion > /dev/null
exec "$build/shell/quillarion"
