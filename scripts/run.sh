#!/usr/bin/env bash
# Builds the intro and runs it. Complete on a fresh Debian 12 machine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=${QUILLARION_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLARION_TESTS=OFF -DQUILLARION_BENCH=OFF
cmake --build "$build" -j"$(nproc)" --target quillarion
exec "$build/intro/quillarion"
