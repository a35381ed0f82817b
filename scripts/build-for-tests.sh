#!/usr/bin/env bash
# Builds a tree whose tests the normal build's ctest runs, beside that build (BUILD-windows,
# BUILD-web, BUILD-fuzz), after what it needs from the normal build itself. The setup step of
# the tests labelled windows, web and fuzz (tests/windows, tests/web, tests/scripts), so that
# `ctest -L web` on its own builds what it tests.
# Usage: scripts/build-for-tests.sh windows|web|fuzz BUILD_DIR
#   windows  the native xmrender and quillarion-capture (what the Windows program must match),
#            then the Windows cross-build with every suite, and its Wine prefix
#   web      the native xmrender, quillarion-capture and gl_cases, then the web build, and the
#            browsers the page's test drives
#   fuzz     the libFuzzer targets (scripts/fuzz.sh 0)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/configure.sh

if [ $# != 2 ]; then
    echo "usage: scripts/build-for-tests.sh windows|web|fuzz BUILD_DIR" >&2
    exit 2
fi
kind=$1
build=$(cd "$2" && pwd)

# The normal build's own targets, built quietly; its log only on failure.
native() {
    cmake --build "$build" -j"$(nproc)" --target "$@" > "$build/build-for-tests.log" 2>&1 ||
        { tail -40 "$build/build-for-tests.log"; echo "building $* in $build failed" >&2; exit 1; }
}

case $kind in
    windows)
        native xmrender quillarion-capture
        windows=$build-windows
        mkdir -p "$windows"
        # The build's own Wine prefix, made once before any test program runs in it (the build
        # runs each suite under Wine to list its tests).
        bash scripts/install-deps.sh windows
        WINEPREFIX=$windows/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i \
            > "$windows/wineboot.log" 2>&1 || { tail -20 "$windows/wineboot.log"; exit 1; }
        # The Wine suites compare with this build's song render and frame.
        QUILLARION_WINDOWS_BUILD_DIR=$windows QUILLARION_WINDOWS_TARGETS=all \
            QUILLARION_WINDOWS_CMAKE_ARGS="-DQUILLARION_LINUX_XMRENDER=$build/tools/xmrender/xmrender -DQUILLARION_LINUX_CAPTURE=$build/tools/capture/quillarion-capture" \
            bash scripts/build-windows.sh
        ;;
    web)
        bash scripts/install-deps.sh web-test
        native xmrender quillarion-capture gl_cases
        QUILLARION_WEB_BUILD_DIR=$build-web QUILLARION_CAPTURE=$build/tools/capture/quillarion-capture \
            bash scripts/build-web.sh
        ;;
    fuzz)
        QUILLARION_FUZZ_BUILD_DIR=$build-fuzz bash scripts/fuzz.sh 0
        echo "fuzz targets built in $build-fuzz"
        ;;
    *)
        echo "build-for-tests.sh: unknown kind '$kind' (windows, web, fuzz)" >&2
        exit 2 ;;
esac
