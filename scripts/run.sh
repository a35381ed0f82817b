#!/usr/bin/env bash
# Builds the intro and runs it. Complete on a fresh Debian 12 machine. Without a display it
# records the intro offscreen instead, as one video with sound: out/quillarion.mp4 (800 x 600,
# 60 fps, H.264 + AAC), the first 60 seconds; QUILLARION_SECONDS=N records N seconds.
# It installs only what building and running need (scripts/test.sh installs the rest) and
# builds in its own folder, build-run (QUILLARION_RUN_BUILD_DIR names another).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/configure.sh

bash scripts/install-deps.sh run

build=${QUILLARION_RUN_BUILD_DIR:-build-run}
quill_configure run "$build" > /dev/null

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    seconds=${QUILLARION_SECONDS:-60}
    out=out/quillarion.mp4
    echo "No display found: recording the first $seconds seconds of the intro to $out instead"
    echo "(QUILLARION_SECONDS=N bash scripts/run.sh records N seconds)."
    cmake --build "$build" -j"$(nproc)" --target quillarion-capture > /dev/null
    mkdir -p out
    started=$SECONDS
    "$build/tools/capture/quillarion-capture" --fps 60 --seconds "$seconds" --out "$out"
    duration=$(ffprobe -v error -show_entries format=duration -of default=noprint_wrappers=1:nokey=1 "$out")
    printf "Wrote %s: %.1f s of video with sound, 800 x 600 at 60 fps (took %d s).\n" "$out" "$duration" $((SECONDS - started))
    exit 0
fi

cmake --build "$build" -j"$(nproc)" --target quillarion > /dev/null
exec "$build/program/quillarion"
