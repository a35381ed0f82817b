#!/usr/bin/env bash
# End-to-end run of the intro binary in a real X window on a virtual display of its own:
# answer the full-screen question, check the window, then quit it by a key or a close request.
# Usage: intro_e2e.sh INTRO CLOSE-REQUEST-TOOL CASE   (CASE: escape | close | fullscreen | other-key)
set -u
intro=$1 close_tool=$2 case=$3
pid=

fail() { echo "FAIL: $*"; [ -n "$pid" ] && kill "$pid" 2>/dev/null; exit 1; }

# shellcheck source=tests/support/xvfb.sh
. "$(dirname "$0")/../support/xvfb.sh"

displayfile=$(mktemp)
xvfb=
trap 'kill $xvfb 2>/dev/null; rm -f "$displayfile"' EXIT
start_xvfb "$displayfile" || fail "the virtual display did not start"

# Window id of the top-level window with exactly this title, waiting up to 20 s for it.
find_window() {
    local line
    line=$(window_line "$1" 20) || return 1
    awk '{print $1}' <<< "$line"
}

# Start the intro and answer its question. On a loaded machine the display can refuse the
# first connection, and the intro then goes on without asking or without a window; such a
# start is tried again, up to three times.
start_intro() {
    "$intro" & pid=$!
    box=$(find_window "Quillarion") || return 1
    if [ "$case" = fullscreen ]; then
        press "$box" Return   # Yes: this display has no 800 x 600 mode, so the intro runs windowed
    else
        press "$box" Escape   # No
    fi
    win=$(find_window "Vexmoor - Quillarion") || return 1
}
for attempt in 1 2 3; do
    start_intro && break
    echo "attempt $attempt: no question or no window"
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=
    [ "$attempt" = 3 ] && fail "the intro did not start"
done

geometry=$(xwininfo -id "$win")
x=$(awk '/Absolute upper-left X/ {print $4}' <<< "$geometry")
y=$(awk '/Absolute upper-left Y/ {print $4}' <<< "$geometry")
w=$(awk '/Width:/ {print $2}' <<< "$geometry")
h=$(awk '/Height:/ {print $2}' <<< "$geometry")
[ "$x,$y,$w,$h" = "0,0,800,600" ] || fail "client area is $w x $h at ($x, $y)"
# A window manager would read the decoration hints; without one, the client at (0, 0) shows there is no frame.
hints=$(xprop -id "$win" _MOTIF_WM_HINTS 2>/dev/null)
if grep -q '=' <<< "$hints"; then
    grep -q '0x2, 0x0, 0x0' <<< "$hints" || fail "window asks for decorations: $hints"
fi

case "$case" in
escape|fullscreen) press "$win" Escape ;;
close) "$close_tool" "$win" ;;
other-key)
    press "$win" a
    press "$win" space
    sleep 1
    kill -0 "$pid" 2>/dev/null || fail "another key ended the intro"
    press "$win" Escape ;;
esac

for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "intro still running"
wait "$pid"
code=$?
[ "$code" = 0 ] || fail "exit code $code"
echo "PASS: $case"
