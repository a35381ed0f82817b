#!/usr/bin/env bash
# End-to-end run of the intro binary in a real X window on a virtual display of its own:
# answer the full-screen question, check the window and that its frames move, then quit it by
# a key or a close request.
# Usage: intro_e2e.sh INTRO CLOSE-REQUEST-TOOL CASE
#   escape             No on an 800 x 600 display: windowed, ended by Escape
#   fullscreen         Yes on an 800 x 600 display: full screen, ended by Escape
#   fullscreen-refused Yes on a 1024 x 768 display, which has no 800 x 600 mode: windowed
#   close, other-key   No; ended by the close request, or other keys do nothing
set -u
intro=$1 close_tool=$2 case=$3
pid=

fail() { echo "FAIL: $*"; [ -n "$pid" ] && kill "$pid" 2>/dev/null; exit 1; }

# shellcheck source=tests/support/xvfb.sh
. "$(dirname "$0")/../support/xvfb.sh"

work=$(mktemp -d)
xvfb=
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
case "$case" in
escape | fullscreen) screen=800x600x24 ;;
*) screen=1024x768x24 ;;
esac
start_xvfb "$work/display" "$screen" || fail "the virtual display did not start"
# SDL writes the decoration hints only when their atom exists, as a window manager would have
# made it; making it here lets the check below see what the window asks for.
xprop -root -f _MOTIF_WM_HINTS 32c -set _MOTIF_WM_HINTS 0 || fail "cannot make the hints atom"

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
    if [ "$case" = fullscreen ] || [ "$case" = fullscreen-refused ]; then
        press "$box" Return   # Yes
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
# Full screen exactly when Yes was answered and the display has the mode. Without a window
# manager the full-screen state is not written on the window (SDL asks the manager for it),
# but the two windows differ in the decoration hints a manager would read: the windowed one
# is borderless (no decorations), the full-screen one is made without that flag.
hints=$(xprop -id "$win" _MOTIF_WM_HINTS 2>/dev/null)
if [ "$case" = fullscreen ]; then
    grep -q '= 0x2, 0x0, 0x1' <<< "$hints" || fail "Yes on an 800 x 600 display, but not full screen: $hints"
else
    grep -q '= 0x2, 0x0, 0x0' <<< "$hints" || fail "windowed expected, borderless: $hints"
fi

if [ "$case" = escape ]; then
    # The object band (between the bar lines) keeps changing: frames are being drawn.
    sleep 2
    frames_change "$work" 0 220 800 550 || fail "the frame does not change"
fi

case "$case" in
escape | fullscreen | fullscreen-refused) press "$win" Escape ;;
close) "$close_tool" "$win" ;;
other-key)
    press "$win" a
    press "$win" space
    sleep 1
    kill -0 "$pid" 2>/dev/null || fail "another key ended the intro"
    press "$win" Escape ;;
esac

await_exit "$pid" || fail "intro still running"
[ "$exit_code" = 0 ] || fail "exit code $exit_code"
echo "PASS: $case"
