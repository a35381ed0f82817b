#!/usr/bin/env bash
# Builds everything and runs the whole test suite, complete on a fresh Debian 12 machine. Every
# check is a ctest test; this is the list of trees to build and labels to run, one stage each:
#   Format        the sources against .clang-format                  (build: -L format)
#   ASan+UBSan    every suite under AddressSanitizer + UndefinedBehaviorSanitizer (build-asan)
#   TSan          the playback-thread tests under ThreadSanitizer    (build-tsan)
#   Fuzz          each fuzz target for 30 s from its seed corpus     (build: -L fuzz, in build-fuzz)
#   Normal        the normal build (g++, warnings as errors) and its suites (build)
#   Windows       the mingw-w64 cross-build, its suites and the intro under Wine
#                                                                    (build: -L windows, in build-windows)
#   Web           the web build's page in headless Chromium and Firefox (build: -L web, in build-web)
#   Release       the release's quick archive, made twice, its Linux program run end to end
#                                                                    (build: -L release)
# and at the end how long each stage took. QUILLARION_QUICK=1 runs only Format, Normal, Windows,
# Web and Release; QUILLARION_WINDOWS=0 leaves out Windows and Release, QUILLARION_WEB=0 Web and
# Release. QUILLARION_BUILD_DIR names the normal build (default build; the others are beside it).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/configure.sh

windows=${QUILLARION_WINDOWS:-1}
web=${QUILLARION_WEB:-1}
groups=(run test)
[ "$windows" = 0 ] || groups+=(windows)
[ "$web" = 0 ] || groups+=(web web-test)
bash scripts/install-deps.sh "${groups[@]}"

jobs=$(nproc)
build=${QUILLARION_BUILD_DIR:-build}
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Each stage says what it is, then how long it took; the table at the end lists them all.
times=()
stage_name=""
stage_began=$SECONDS
stage() {
    end_stage
    stage_name=$1
    stage_began=$SECONDS
    printf '\n=== %s\n' "$2"
}
end_stage() {
    [ -n "$stage_name" ] || return 0
    local took=$((SECONDS - stage_began))
    times+=("$(printf '%-12s %4d:%02d' "$stage_name" $((took / 60)) $((took % 60)))")
    echo "--- $stage_name: ${took} s"
    stage_name=""
}
summary() {
    end_stage
    printf '\n=== Time by stage (m:ss)\n'
    printf '%s\n' "${times[@]}"
    printf '%-12s %4d:%02d\n' total $((SECONDS / 60)) $((SECONDS % 60))
}
trap summary EXIT

# Runs ctest on one tree; prints the summary, or every failure in full. Finding no test at all
# is a failure.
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

stage Format "Format: every source as .clang-format lays it out"
# The normal build's tree holds every check; the format check needs it configured only.
mkdir -p "$build"
quill_configure test "$build" > "$build/configure.log" 2>&1 || { tail -40 "$build/configure.log"; exit 1; }
run_tests "$build" -L '^format$'

if [ "${QUILLARION_QUICK:-0}" != 1 ]; then
    stage ASan+UBSan "AddressSanitizer + UndefinedBehaviorSanitizer"
    CC=clang CXX=clang++ quill_build sanitize "$build-asan" -DQUILLARION_SANITIZE=address,undefined
    # Every suite is leak-checked. Tests that run our programs as processes (label "process")
    # are not: those exit with SDL and the GL driver unloaded, leaving memory the leak checker
    # can no longer attribute; see tests/support/KeepLibraries.h.
    LSAN_OPTIONS=suppressions=$(pwd)/tests/lsan.supp
    export LSAN_OPTIONS
    ASAN_OPTIONS=detect_leaks=1 run_tests "$build-asan" -LE process
    ASAN_OPTIONS=detect_leaks=0 run_tests "$build-asan" -L process

    stage TSan "ThreadSanitizer: playback thread"
    CC=clang CXX=clang++ QUILL_TARGETS="music_tests reliability_tests device_replaced_tests" quill_build sanitize "$build-tsan" \
        -DQUILLARION_SANITIZE=thread -DQUILLARION_TEST_DIRS="music;reliability"
    TSAN_OPTIONS=halt_on_error=1:history_size=7 run_tests "$build-tsan" -R '^(Output|Music|Playback|DeviceReplaced)'

    stage Fuzz "Fuzz targets, 30 s each"
    run_tests "$build" -L '^fuzz$'
    grep -E '^#[0-9]+[[:space:]]+DONE|stat::(number_of_executed_units|average_exec_per_sec)' "$build"-fuzz/*_fuzz.log
fi

stage Normal "Build and test"
quill_build test "$build"
run_tests "$build" -LE '^(format|fuzz|windows|web|release)$'

if [ "$windows" != 0 ]; then
    stage Windows "Windows: cross-build, and the suites and the intro under Wine"
    run_tests "$build" -L '^windows$'
fi

if [ "$web" != 0 ]; then
    stage Web "Web: the page in headless Chromium and Firefox, against the native frames and sound"
    run_tests "$build" -L '^web$'
fi

if [ "$windows" != 0 ] && [ "$web" != 0 ]; then
    stage Release "Release: the quick archive, made twice"
    run_tests "$build" -L '^release$'
fi
