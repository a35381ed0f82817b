#!/usr/bin/env bash
# Builds the intro for the web, in out/web/:
#   quillarion.html   one self-contained page: opens from a double-click or from any server;
#   index.html with quillarion.js and quillarion.wasm, for hosting as three files;
#   quillarion-preview.png, the picture a link to the page shows (a frame of the intro).
# Installs Debian's emscripten first, and builds the native capture tool for the preview
# (in build-run/, as scripts/run.sh does) unless QUILLARION_CAPTURE names one.
# QUILLARION_WEB_BUILD_DIR names the build folder (default build-web).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/configure.sh

bash scripts/install-deps.sh run web

# Debian's emscripten runs its JavaScript tools on the system's node with Debian's modules.
export NODE_PATH=/usr/share/nodejs

build=${QUILLARION_WEB_BUILD_DIR:-build-web}
mkdir -p out/web
QUILL_TARGETS=quillarion quill_build web "$build"

capture=${QUILLARION_CAPTURE:-}
if [ -z "$capture" ]; then
    native=build-run
    QUILL_TARGETS=quillarion-capture quill_build run "$native"
    capture=$native/tools/capture/quillarion-capture
fi
# The preview: the intro five seconds in, logo, object and texts all there; the favicon is the
# logo's first letter from the same frame.
SDL_VIDEODRIVER=offscreen "$capture" --at 5000 --out out/web/quillarion-preview.png > /dev/null
ffmpeg -loglevel error -y -i out/web/quillarion-preview.png -vf "crop=100:100:26:24,scale=32:32:flags=area" \
    "$build/favicon.png"

cp "$build/program/quillarion.js" "$build/program/quillarion.wasm" out/web/
python3 scripts/pack-web-page.py --web platform/web --program out/web --favicon "$build/favicon.png" --out out/web

size() { stat -c %s "$1"; }
gzipped() { gzip -9c "$1" | wc -c; }
js=out/web/quillarion.js
wasm=out/web/quillarion.wasm
echo "out/web/quillarion.html: $(size out/web/quillarion.html) bytes, $(gzipped out/web/quillarion.html) gzipped" \
     "(one file; opens from a double-click or any server)"
echo "out/web/index.html + quillarion.js + quillarion.wasm: $(( $(size out/web/index.html) + $(size $wasm) + $(size $js) ))" \
     "bytes, $(( $(gzipped out/web/index.html) + $(gzipped $wasm) + $(gzipped $js) )) gzipped (for hosting)"
