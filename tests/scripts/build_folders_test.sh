#!/usr/bin/env bash
# The build folders the scripts may share. Each script configures through scripts/configure.sh,
# stating the options its use relies on, so a folder another script configured before is set
# right again. In scratch folders, in the orders a person may run the commands: the run
# command's configure and then the test command's (every suite registered, as in a fresh
# folder), the benchmarks' on the test folder and on the run folder, and the Windows
# cross-build's after a configure with other options.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
source "$repo/scripts/configure.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}
configure() { quill_configure "$@" > "$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configure $*"; }; }
# The suites and tests a folder registers (before a build, each suite shows as NAME_NOT_BUILT).
registered() { ctest --test-dir "$1" -N 2>/dev/null | sed -n 's/^ *Test *#[0-9]*: //p' | sort -u; }
has_target() { ninja -C "$1" -t targets all 2>/dev/null | grep "^$2:" > /dev/null; }

# Every configure goes through quill_configure; every ctest call fails when it finds no test.
for script in "$repo"/scripts/*.sh "$repo"/bench/run.sh; do
    [ "$(basename "$script")" = configure.sh ] && continue
    code=$(grep -vE '^\s*#' "$script")
    if grep -E '(^|[^_])cmake +-S' <<< "$code"; then fail "$script configures without quill_configure"; fi
    if grep -E '(^|[ ({])ctest ' <<< "$code" | grep -v -- '--no-tests=error'; then
        fail "$script runs ctest without --no-tests=error"
    fi
done

configure test "$work/fresh"
expected=$(registered "$work/fresh")
grep -q '^shell_tests_NOT_BUILT$' <<< "$expected" || fail "a fresh test folder registers no shell suite"
grep -q '^IntroEndToEnd.escape$' <<< "$expected" || fail "a fresh test folder registers no end-to-end test"

# The run command's folder has no tests, and a ctest call that insists on some says so.
configure run "$work/shared"
if ctest --test-dir "$work/shared" --no-tests=error > /dev/null 2>&1; then
    fail "the run command's folder registers tests"
fi
configure test "$work/shared"
[ "$(registered "$work/shared")" = "$expected" ] || fail "run then test: not every suite is registered"

configure bench "$work/shared"
has_target "$work/shared" player_bench || fail "bench on the test folder: no benchmarks"
[ "$(registered "$work/shared")" = "$expected" ] || fail "bench on the test folder dropped suites"
configure test "$work/shared"
[ "$(registered "$work/shared")" = "$expected" ] || fail "bench then test: not every suite is registered"

configure run "$work/run"
configure bench "$work/run"
has_target "$work/run" player_bench || fail "bench on the run folder: no benchmarks"
grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$work/run/CMakeCache.txt" || fail "bench changed the run folder's build type"

# The Windows folder: scripts/build-windows.sh once with other options, then as the test
# command runs it.
if command -v x86_64-w64-mingw32-g++-posix > /dev/null; then
    configure windows "$work/windows-fresh"
    windows_expected=$(registered "$work/windows-fresh")
    grep -q '^WindowsWaveOut.without-device$' <<< "$windows_expected" || fail "a fresh Windows folder registers no Windows suite"
    configure windows "$work/windows" -DQUILLARION_TESTS=OFF -DQUILLARION_TEST_DIRS=image
    configure windows "$work/windows"
    [ "$(registered "$work/windows")" = "$windows_expected" ] || fail "Windows: not every suite is registered"
fi
echo "build folders: every configure order registers every suite"
