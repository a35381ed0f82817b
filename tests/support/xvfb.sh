# shellcheck shell=bash
# A virtual display of the test's own and the windows on it, for the end-to-end tests.
# Sourced, not run: it sets no shell options, so the tests keep theirs.

# Starts Xvfb and exports DISPLAY once the server is up, waiting up to 10 s; fails when it
# does not come up. xvfb holds the server's process id, for the test's exit trap.
# Usage: start_xvfb FILE [SCREEN [XVFB-ARG...]]   (FILE: where the server writes its display
# number; SCREEN: its one screen, 1024x768x24 unless given, which has no 800 x 600 mode)
# The server picks a free display number itself, so runs side by side never share one.
start_xvfb() {
    local displayfile=$1 screen=${2:-1024x768x24}
    shift $(($# < 2 ? $# : 2))
    # -noreset: what a client leaves on the server (an atom, a property) outlives it.
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset "$@" 3>"$displayfile" 2>/dev/null &
    # shellcheck disable=SC2034  # read by the test's exit trap
    xvfb=$!
    for _ in $(seq 100); do
        [ -s "$displayfile" ] && break
        sleep 0.1
    done
    [ -s "$displayfile" ] || return 1
    DISPLAY=:$(head -1 "$displayfile")
    export DISPLAY
}

# The line of `xwininfo -root -tree` for the top-level window with exactly this title,
# waiting up to SECONDS for it. Usage: window_line TITLE SECONDS
window_line() {
    local line
    for _ in $(seq $(($2 * 10))); do
        line=$(xwininfo -root -tree 2>/dev/null | awk -v name="\"$1\":" '$2 == name || ($2 " " $3 " " $4) == name {print; exit}')
        [ -n "$line" ] && { echo "$line"; return 0; }
        sleep 0.1
    done
    return 1
}

press() {  # press KEY in window ID
    # The window tree lists a window before it is shown, and a window not yet shown cannot take
    # the focus (the key would go elsewhere): wait up to 10 s until it is viewable.
    for _ in $(seq 100); do
        xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable' && break
        sleep 0.1
    done
    xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
    xdotool key "$2"
}

# Takes two dumps of the screen about a second apart and fails unless the rectangle changed
# between them: frames are being drawn there. Usage: frames_change DIR X0 Y0 X1 Y1
frames_change() {
    local dir=$1
    shift
    xwd -root -silent > "$dir/first.xwd" || return 1
    sleep 1
    xwd -root -silent > "$dir/second.xwd" || return 1
    python3 "$(dirname "${BASH_SOURCE[0]}")/frame_changes.py" "$dir/first.xwd" "$dir/second.xwd" "$@"
}

# Waits up to 10 s for the process PID (a child of this shell) to end and puts its exit code
# in exit_code; fails when it is still running. Usage: await_exit PID
await_exit() {
    for _ in $(seq 100); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$1" 2>/dev/null && return 1
    wait "$1"
    exit_code=$?
}
