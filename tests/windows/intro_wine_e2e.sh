#!/usr/bin/env bash
# The Windows intro end to end under Wine, on a virtual display of its own: answer the
# full-screen question by its keyboard mnemonic, check the window's size and place and what it
# draws (and that the drawing moves), then end it.
# Usage: intro_wine_e2e.sh QUILLARION.EXE CASE [CAPTURE]
#   no          No: windowed, 802 x 602 at (0, 0); another key does nothing, and the window
#               manager's close request ends it with exit code 0
#   yes         Yes on an 800 x 600 display, which takes the mode: 800 x 600 at (0, 0) without
#               a border; ended by Escape
#   yes-refused Yes on a 1024 x 768 display, which has no 800 x 600 mode: windowed; Escape
#   no-glx      a display without GLX: the "ERROR" box says "Cannot initialize OpenGL!" and the
#               exit code is -1 (255)
#   no-144dpi, yes-144dpi
#               as no and yes on a desktop scaled to 150 % (Wine's LogPixels 144): the exe is
#               DPI aware, so the picture keeps its 800 x 600 physical pixels, whole and
#               unscaled: the window's place and size are as at 96 dpi, and its logo band is the
#               frame that CAPTURE (the Linux build's quillarion-capture) renders
# QUILL_SCREENSHOT names a PNG file for the screenshot of the running intro.
set -u
exe=$1 case=$2 capture=${3:-}
dpi=96
case "$case" in
*-144dpi) dpi=144 case=${case%-144dpi} ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
pid=
work=$(mktemp -d)

fail() { echo "FAIL: $*"; [ -n "$pid" ] && kill "$pid" 2>/dev/null; exit 1; }

# shellcheck source=tests/support/xvfb.sh
. "$here/../support/xvfb.sh"

xvfb=
# Wine reads the desktop's scale from the prefix: set for this run only, and reset at the end
# (the cases share the build's prefix, one at a time).
set_dpi() {
    if [ "$1" = 96 ]; then
        wine reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f > /dev/null 2>&1
    else
        wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f > /dev/null 2>&1
    fi
    wineserver -w 2>/dev/null
}
trap 'kill $pid $xvfb 2>/dev/null; [ "$dpi" = 96 ] || set_dpi 96; rm -rf "$work"' EXIT
case "$case" in
yes) start_xvfb "$work/display" 800x600x24 ;;
no-glx) start_xvfb "$work/display" 1024x768x24 -extension GLX ;;
*) start_xvfb "$work/display" ;;
esac || fail "the virtual display did not start"

# Window id and geometry ("id w h x y") of the top-level window with exactly this title,
# waiting up to 60 s for it (Wine may first update its prefix).
find_window() {
    local line
    line=$(window_line "$1" 60) || return 1
    # 0xc00003 "Vexmoor - Quillarion": ("quillarion.exe" "quillarion.exe")  802x602+0+0  +0+0
    awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^[0-9]+x[0-9]+\+/) { split($i, g, /[x+]/); print $1, g[1], g[2], g[3], g[4] } }' <<< "$line"
}

# Waits up to 10 s for the intro to end and checks its exit code.
expect_exit() {
    await_exit "$pid" || fail "intro still running ($1)"
    pid=
    [ "$exit_code" = "$2" ] || fail "exit code $exit_code after $1, expected $2"
}

# A Wine server left running by the test programs before this one (with its desktop on their
# display) would take the intro's windows there: end it, so that a new one starts on this display.
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
if [ "$dpi" != 96 ]; then
    set_dpi "$dpi" || fail "cannot set the desktop to $dpi dpi"
fi

if [ "$case" = no-glx ]; then
    # Wine's message-box trace names each box's text: the way to read what the box says.
    WINEDEBUG=trace+msgbox wine "$exe" 2> "$work/wine.log" & pid=$!
else
    wine "$exe" & pid=$!
fi
read -r box _ < <(find_window "Quillarion") || fail "no question box"
case "$case" in
yes | yes-refused) press "$box" y ;;
*) press "$box" n ;;
esac

if [ "$case" = no-glx ]; then
    read -r error _ < <(find_window "ERROR") || fail "no ERROR box"
    grep -q 'MSGBOX_OnInit L"Cannot initialize OpenGL!"' "$work/wine.log" || fail "the ERROR box does not say why"
    press "$error" Return
    expect_exit "the ERROR box" 255
    echo "PASS: $case"
    exit 0
fi

read -r win w h x y < <(find_window "Vexmoor - Quillarion") || fail "no intro window"
if [ "$case" = yes ]; then
    [ "$w,$h,$x,$y" = "800,600,0,0" ] || fail "full screen: window is $w x $h at ($x, $y)"
    border=0
else
    # The popup's one-pixel border around the 800 x 600 client, at the screen's corner.
    [ "$w,$h,$x,$y" = "802,602,0,0" ] || fail "window is $w x $h at ($x, $y)"
    border=1
fi

# Let a few frames be drawn, then look at them.
sleep 3
xwd -root -silent > "$work/screen.xwd" || fail "no screenshot"
python3 - "$here/../support/xwd_to_png.py" "$work/screen.xwd" "${QUILL_SCREENSHOT:-}" "$border" <<'PY' || fail "the frame is not drawn"
import importlib.util, sys
spec = importlib.util.spec_from_file_location('xwd', sys.argv[1])
xwd = importlib.util.module_from_spec(spec)
spec.loader.exec_module(xwd)
width, height, rows = xwd.read_xwd(sys.argv[2])
if sys.argv[3]:
    xwd.write_png(sys.argv[3], width, height, rows)
border = int(sys.argv[4])

def lit(x0, y0, x1, y1):
    """Share of pixels in the client rectangle that are not black."""
    count = total = 0
    for y in range(y0 + border, y1 + border):
        row = rows[y]
        for x in range(x0 + border, x1 + border):
            total += 1
            count += any(row[x * 3:x * 3 + 3])
    return count / total

logo = lit(0, 0, 800, 150)  # the logo across the top
# The object is the only solid shape in the middle band: text and scroller leave gaps.
solid = max(lit(x, y, x + 40, y + 40) for x in range(0, 760, 20) for y in range(230, 510, 20))
print(f"lit: logo band {logo:.2f}, most solid 40 x 40 block of the middle band {solid:.2f}")
sys.exit(0 if logo > 0.5 and solid > 0.9 else 1)
PY
# The logo band above the upper bar line does not move: it must be the capture tool's frame,
# pixel for pixel where both draw on Mesa, so neither scaled, moved nor clipped.
if [ -n "$capture" ]; then
    SDL_VIDEODRIVER=offscreen LIBGL_ALWAYS_SOFTWARE=1 "$capture" --at 0 --out "$work/frame.png" > /dev/null 2>&1 ||
        fail "the capture tool made no frame"
    python3 "$here/logo_band_matches.py" "$work/screen.xwd" "$work/frame.png" "$border" || fail "the logo band is not the captured frame's"
fi

# The object band (between the bar lines) keeps changing: frames are being drawn.
frames_change "$work" 0 $((220 + border)) $((800 + border)) $((550 + border)) || fail "the frame does not change"

if [ "$case" = no ]; then
    press "$win" a
    press "$win" space
    sleep 2
    kill -0 "$pid" 2>/dev/null || fail "another key ended the intro"
    # The close request a window manager sends (WM_DELETE_WINDOW), from a small X client
    # built here for this machine.
    cc -o "$work/close-request" "$here/../e2e/CloseRequest.c" -lX11 || fail "cannot build the close request tool"
    "$work/close-request" "$win" || fail "the close request was not sent"
    expect_exit "the close request" 0
else
    press "$win" Escape
    expect_exit "Escape" 0
fi
echo "PASS: $case"
