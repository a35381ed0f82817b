#!/usr/bin/env bash
# Runs a command (a test program under Wine) on a virtual display of its own, with a Wine server
# started for that display. Usage: with_display.sh COMMAND [ARG...]
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
# shellcheck source=tests/support/xvfb.sh
. "$here/../support/xvfb.sh"
xvfb=
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
start_xvfb "$work/display" || { echo "FAIL: the virtual display did not start"; exit 1; }
# A Wine server left by the programs before this one would keep their display: end it.
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
"$@"
