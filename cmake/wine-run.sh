#!/usr/bin/env bash
# Runs a Windows program under Wine for CMake and CTest (the cross-build's emulator):
#
#   wine-run.sh WINE PROGRAM [ARGS...]
#
# Wine sometimes loses the connection to its server while a program starts or ends ("wine
# client error: ... Connection reset by peer"); the exit status is then Wine's, not the
# program's. Such a run is made once more. Any other failure stands as it is. The program's
# output and errors are passed on once the run is over, each to its own stream.
set -u
wine=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for attempt in 1 2; do
    "$wine" "$@" > "$work/out" 2> "$work/err"
    status=$?
    if [ "$status" = 0 ] || [ "$attempt" = 2 ] || ! grep -q '^wine client error' "$work/out" "$work/err"; then
        break
    fi
    echo "wine-run.sh: Wine lost its server (exit status $status); running $1 once more" >&2
    cat "$work/err" >&2
done
cat "$work/out"
cat "$work/err" >&2
exit "$status"
