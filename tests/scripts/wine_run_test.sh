#!/usr/bin/env bash
# The Windows emulator wrapper: a run that Wine itself broke is made once more; a program's own
# failure is not, and its status, output and errors come through.
set -u
wrapper="$(cd "$(dirname "$0")/../../cmake" && pwd)/wine-run.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
check() {  # what, expected, actual
    if [ "$2" != "$3" ]; then
        echo "FAIL: $1: expected '$2', got '$3'"
        failed=1
    fi
}

# A stand-in for wine: fails the first N runs (counted in a file), with or without Wine's
# message, then prints its arguments and exits 0.
cat > "$work/fake-wine" <<'FAKE'
#!/usr/bin/env bash
runs=$(cat "$FAKE_COUNT" 2>/dev/null || echo 0)
echo $((runs + 1)) > "$FAKE_COUNT"
if [ "$runs" -lt "$FAKE_FAILURES" ]; then
    [ "$FAKE_MESSAGE" = 1 ] && echo "wine client error:24: recvmsg: Connection reset by peer" >&2
    echo "own error" >&2
    exit 3
fi
echo "ran $*"
FAKE
chmod +x "$work/fake-wine"

run() {  # failures message -> sets out, status, runs
    rm -f "$work/count"
    out=$(FAKE_COUNT="$work/count" FAKE_FAILURES=$1 FAKE_MESSAGE=$2 "$wrapper" "$work/fake-wine" prog.exe --a 2>"$work/err")
    status=$?
    runs=$(cat "$work/count")
}

run 0 0
check "a good run" "0 1 ran prog.exe --a" "$status $runs $out"
run 1 1
check "Wine lost its server once" "0 2 ran prog.exe --a" "$status $runs $out"
run 2 1
check "Wine lost its server twice" "3 2" "$status $runs"
grep -q 'own error' "$work/err" || { echo "FAIL: the program's errors are passed on"; failed=1; }
run 1 0
check "the program's own failure" "3 1" "$status $runs"
exit $failed
