#!/usr/bin/env bash
# End-to-end run of the intro binary in a real X window (run inside xvfb-run):
# answer the full-screen question, check the window, then quit it by a key or a close request.
# Usage: intro_e2e.sh INTRO CLOSE-REQUEST-TOOL CASE   (CASE: escape | close | fullscreen | other-key)
set -u
intro=$1 close_tool=$2 case=$3

fail() { echo "FAIL: $*"; kill "$pid" 2>/dev/null; exit 1; }

# Window id of the top-level window with exactly this title, waiting up to 20 s for it.
find_window() {
    local id
    for _ in $(seq 200); do
        id=$(xwininfo -root -tree 2>/dev/null | awk -v name="\"$1\":" '$2 == name || ($2 " " $3 " " $4) == name {print $1; exit}')
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

press() {  # press KEY in window ID
    xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
    xdotool key "$2"
}

# A virtual display that has only just started can refuse the first message box; the
# intro then goes on without asking. Try once more in that case.
for attempt in 1 2; do
    "$intro" & pid=$!
    box=$(find_window "Quillarion") && break
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
    [ "$attempt" = 2 ] && fail "no full-screen question"
done
if [ "$case" = fullscreen ]; then
    press "$box" Return   # Yes: this display has no 800 x 600 mode, so the intro runs windowed
else
    press "$box" Escape   # No
fi

win=$(find_window "Vexmoor - Quillarion") || fail "no intro window"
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
