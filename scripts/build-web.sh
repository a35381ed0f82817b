#!/usr/bin/env bash
# Builds the intro for the web: out/web/index.html with quillarion.js and quillarion.wasm,
# served as they are by any static file server. Installs Debian's emscripten first.
# QUILLARION_WEB_BUILD_DIR names the build folder (default build-web).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/configure.sh

bash scripts/install-deps.sh web

# Debian's emscripten runs its JavaScript tools on the system's node with Debian's modules.
export NODE_PATH=/usr/share/nodejs

build=${QUILLARION_WEB_BUILD_DIR:-build-web}
mkdir -p "$build" out/web
if ! { quill_configure web "$build" &&
       cmake --build "$build" -j"$(nproc)" --target quillarion; } > "$build/build.log" 2>&1; then
    tail -40 "$build/build.log"
    exit 1
fi
cp platform/web/index.html "$build/shell/quillarion.js" "$build/shell/quillarion.wasm" out/web/

size() { stat -c %s "$1"; }
gzipped() { gzip -9c "$1" | wc -c; }
js=out/web/quillarion.js
wasm=out/web/quillarion.wasm
echo "out/web: quillarion.wasm $(size $wasm) bytes + quillarion.js $(size $js) bytes" \
     "= $(( $(size $wasm) + $(size $js) )) bytes, $(( $(gzipped $wasm) + $(gzipped $js) )) gzipped"
