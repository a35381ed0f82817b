# shellcheck shell=bash
# A virtual display of the test's own and the windows on it, for the end-to-end tests.
# Sourced, not run: it sets no shell options, so the tests keep theirs.

# Starts Xvfb and exports DISPLAY once the server is up, waiting up to 10 s; fails when it
# does not come up. xvfb holds the server's process id, for the test's exit trap.
# Usage: start_xvfb FILE   (FILE: where the server writes its display number)
# The server picks a free display number itself, so runs side by side never share one.
start_xvfb() {
    local displayfile=$1
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$displayfile" 2>/dev/null &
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
    xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
    xdotool key "$2"
}
