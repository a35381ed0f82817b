#!/usr/bin/env bash
# With no display at all the intro must not hang: it prints the failure text and exits with -1.
set -u
err=$(timeout 30 "$1" 2>&1 >/dev/null)
code=$?
[ "$code" = 124 ] && { echo "FAIL: the intro hung"; exit 1; }
[ "$code" = 255 ] || { echo "FAIL: exit status $code"; exit 1; }
grep -q "Cannot initialize Window!" <<< "$err" || { echo "FAIL: no failure text in: $err"; exit 1; }
echo "PASS"
