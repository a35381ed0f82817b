#!/usr/bin/env bash
# Builds everything and runs the whole test suite, complete on a fresh Debian 12 machine:
#   0. the source layout against .clang-format,
#   1. the test suite under AddressSanitizer + UndefinedBehaviorSanitizer (clang),
#   2. the playback-thread tests under ThreadSanitizer (clang),
#   3. a short run of each fuzz target from its seed corpus,
#   4. the normal build (g++, warnings as errors) with the whole test suite,
#   5. the Windows cross-build (mingw-w64) with its suites and the intro end to end under Wine,
#   6. the web build (Emscripten) with its page in headless Chromium and headless Firefox,
#   7. the release archive's quick form (scripts/release.sh --no-video), made twice, with the
#      Linux program in it run end to end.
# QUILLARION_QUICK=1 runs only steps 4 to 7; QUILLARION_WINDOWS=0 leaves out steps 5 and 7,
# QUILLARION_WEB=0 steps 6 and 7.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/configure.sh

if [ "${QUILLARION_WINDOWS:-1}" != 0 ]; then
    bash scripts/install-deps.sh run test windows
else
    bash scripts/install-deps.sh run test
fi

jobs=$(nproc)
build=${QUILLARION_BUILD_DIR:-build}
stage() { printf '\n=== %s\n' "$*"; }

# Configures one tree for a use (see scripts/configure.sh) and builds it quietly (only the
# targets in $targets, if set); shows the log only when the build fails.
build_tree() {
    local kind=$1 dir=$2
    shift 2
    mkdir -p "$dir"
    if ! { quill_configure "$kind" "$dir" "$@" && cmake --build "$dir" -j"$jobs" ${targets:+--target $targets}; } \
        > "$dir/build.log" 2>&1; then
        tail -40 "$dir/build.log"
        return 1
    fi
}

# Runs ctest on one tree; prints the summary, or every failure in full. Finding no test at
# all is a failure.
run_tests() {
    local dir=$1
    shift
    if ctest --test-dir "$dir" --output-on-failure --no-tests=error -j"$jobs" "$@" > "$dir/test.log" 2>&1; then
        grep -E 'tests passed' "$dir/test.log"
    else
        grep -vE '^ *(Start|[0-9]+/[0-9]+ Test .*Passed)' "$dir/test.log" | tail -150
        return 1
    fi
}

stage "Format"
# Every source as .clang-format lays it out, the page's JavaScript too; lists the files that are not.
unformatted=$(git ls-files '*.cpp' '*.h' '*.c' '*.js' | xargs clang-format --dry-run 2>&1 |
    { grep -oE '^[^:]+\.(cpp|h|c|js)' || true; } | sort -u)
if [ -n "$unformatted" ]; then
    echo "not formatted (run: clang-format -i FILE):"
    echo "$unformatted"
    exit 1
fi
echo "all sources formatted"

if [ "${QUILLARION_QUICK:-0}" != 1 ]; then
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

    stage "AddressSanitizer + UndefinedBehaviorSanitizer"
    CC=clang CXX=clang++ build_tree sanitize "$build-asan" -DQUILLARION_SANITIZE=address,undefined
    # Every suite is leak-checked. Tests that run our programs as processes (label "process")
    # are not: those exit with SDL and the GL driver unloaded, leaving memory the leak checker
    # can no longer attribute; see tests/support/KeepLibraries.h.
    LSAN_OPTIONS=suppressions=$(pwd)/tests/lsan.supp
    export LSAN_OPTIONS
    ASAN_OPTIONS=detect_leaks=1 run_tests "$build-asan" -LE process
    ASAN_OPTIONS=detect_leaks=0 run_tests "$build-asan" -L process

    stage "ThreadSanitizer: playback thread"
    CC=clang CXX=clang++ targets="music_tests reliability_tests device_replaced_tests" build_tree sanitize "$build-tsan" \
        -DQUILLARION_SANITIZE=thread -DQUILLARION_TEST_DIRS="music;reliability"
    TSAN_OPTIONS=halt_on_error=1:history_size=7 run_tests "$build-tsan" -R '^(Output|Music|Playback|DeviceReplaced)'

    stage "Fuzz targets, 30 s each"
    QUILLARION_FUZZ_BUILD_DIR="$build-fuzz" bash scripts/fuzz.sh 30 > "$build-fuzz.log" 2>&1 ||
        { tail -40 "$build-fuzz.log"; exit 1; }
    grep -E '^==|DONE|stat::(number_of_executed_units|average_exec_per_sec)' "$build-fuzz.log"
fi

stage "Build and test"
build_tree test "$build"
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$jobs"

if [ "${QUILLARION_WINDOWS:-1}" != 0 ]; then
    stage "Windows: cross-build, and the suites and the intro under Wine"
    windows="$build-windows"
    mkdir -p "$windows"
    # The build's own Wine prefix, made once before any test program runs in it.
    WINEPREFIX="$(pwd)/$windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i \
        > "$windows/wineboot.log" 2>&1 || { tail -20 "$windows/wineboot.log"; exit 1; }
    # The wave-out stream under Wine must equal the render of this build's xmrender.
    # The intro's screenshots must show the frame of this build's capture tool.
    QUILLARION_WINDOWS_BUILD_DIR="$windows" QUILLARION_WINDOWS_TARGETS=all \
        QUILLARION_WINDOWS_CMAKE_ARGS="-DQUILLARION_LINUX_XMRENDER=$(pwd)/$build/tools/xmrender/xmrender -DQUILLARION_LINUX_CAPTURE=$(pwd)/$build/tools/capture/quillarion-capture" \
        bash scripts/build-windows.sh
    status=0
    # Under Wine a test can fail for Wine's sake: a lost server, or a desktop that does not come
    # up on a loaded machine. A failed test runs once more; a fault of ours fails both times.
    run_tests "$windows" --repeat until-pass:2 || status=$?
    WINEPREFIX="$(pwd)/$windows/wineprefix" wineserver -k 2>/dev/null || true
    [ $status = 0 ] || exit $status
fi

if [ "${QUILLARION_WEB:-1}" != 0 ]; then
    stage "Web: the page in headless Chromium and Firefox, against the native frames and sound"
    bash scripts/install-deps.sh web web-test
    web="$build-web"
    QUILLARION_WEB_BUILD_DIR="$web" QUILLARION_CAPTURE="$build/tools/capture/quillarion-capture" \
        bash scripts/build-web.sh
    # The drivers themselves first, on a fixture page of their own.
    /usr/bin/python3 tests/web/driver_test.py
    # The normal build's capture tool and song renderer make what the page must match; the
    # screenshots of each way the page shows stay in out/web-test/.
    for engine in chromium firefox; do
        /usr/bin/python3 tests/web/page_test.py --engine "$engine" --page out/web --work "$web/test" \
            --capture "$build/tools/capture/quillarion-capture" --xmrender "$build/tools/xmrender/xmrender" \
            --shots out/web-test --diff-picture out/web-test/frame-diff.png
    done
    # The page's own OpenGL layer, call by call against Mesa, its size and its time per frame.
    /usr/bin/python3 tests/web/gl_layer_test.py --cases-native "$build/tests/web/glcases/gl_cases" \
        --web-build "$web" --page out/web --work "$web/gltest"
fi

if [ "${QUILLARION_WINDOWS:-1}" != 0 ] && [ "${QUILLARION_WEB:-1}" != 0 ]; then
    stage "Release: the quick archive, made twice"
    # From the Windows and web builds above, with the normal build's capture tool for the preview.
    QUILLARION_WINDOWS_BUILD_DIR="$build-windows" QUILLARION_WEB_BUILD_DIR="$build-web" \
        QUILLARION_CAPTURE="$build/tools/capture/quillarion-capture" \
        bash tests/scripts/release_test.sh "$(pwd)/$build/tests/e2e/quill_close_request"
fi
