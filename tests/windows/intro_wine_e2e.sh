#!/usr/bin/env bash
# The Windows intro end to end under Wine, on a virtual display of its own: answer the
# full-screen question by its keyboard mnemonic, check the window and what it draws, then
# end it with Escape. Usage: intro_wine_e2e.sh QUILLARION.EXE CASE   (CASE: no | yes)
# Answered Yes, the virtual display has no 800 x 600 mode, so the intro runs windowed.
set -u
exe=$1 case=$2
here=$(cd "$(dirname "$0")" && pwd)
pid=
work=$(mktemp -d)

fail() { echo "FAIL: $*"; [ -n "$pid" ] && kill "$pid" 2>/dev/null; exit 1; }

# shellcheck source=tests/support/xvfb.sh
. "$here/../support/xvfb.sh"

xvfb=
trap 'kill $pid $xvfb 2>/dev/null; rm -rf "$work"' EXIT
start_xvfb "$work/display" || fail "the virtual display did not start"

# Window id and geometry ("id w h x y") of the top-level window with exactly this title,
# waiting up to 60 s for it (Wine may first update its prefix).
find_window() {
    local line
    line=$(window_line "$1" 60) || return 1
    # 0xc00003 "Vexmoor - Quillarion": ("quillarion.exe" "quillarion.exe")  802x602+0+0  +0+0
    awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^[0-9]+x[0-9]+\+/) { split($i, g, /[x+]/); print $1, g[1], g[2], g[3], g[4] } }' <<< "$line"
}

wine "$exe" & pid=$!
read -r box _ < <(find_window "Quillarion") || fail "no question box"
[ "$case" = yes ] && press "$box" y || press "$box" n
read -r win w h x y < <(find_window "Vexmoor - Quillarion") || fail "no intro window"
# The popup's one-pixel border around the 800 x 600 client, at the screen's corner.
[ "$w,$h,$x,$y" = "802,602,0,0" ] || fail "window is $w x $h at ($x, $y)"

# Let a few frames be drawn, then look at them.
sleep 3
xwd -root -silent > "$work/screen.xwd" || fail "no screenshot"
python3 - "$here/../support/xwd_to_png.py" "$work/screen.xwd" "${QUILL_SCREENSHOT:-}" <<'PY' || fail "the frame is not drawn"
import importlib.util, sys
spec = importlib.util.spec_from_file_location('xwd', sys.argv[1])
xwd = importlib.util.module_from_spec(spec)
spec.loader.exec_module(xwd)
width, height, rows = xwd.read_xwd(sys.argv[2])
if sys.argv[3]:
    xwd.write_png(sys.argv[3], width, height, rows)

def lit(x0, y0, x1, y1):
    """Share of pixels in the client rectangle that are not black."""
    count = total = 0
    for y in range(y0 + 1, y1 + 1):  # +1: the border
        row = rows[y]
        for x in range(x0 + 1, x1 + 1):
            total += 1
            count += any(row[x * 3:x * 3 + 3])
    return count / total

logo = lit(0, 0, 800, 150)  # the logo across the top
# The object is the only solid shape in the middle band: text and scroller leave gaps.
solid = max(lit(x, y, x + 40, y + 40) for x in range(0, 760, 20) for y in range(230, 510, 20))
print(f"lit: logo band {logo:.2f}, most solid 40 x 40 block of the middle band {solid:.2f}")
sys.exit(0 if logo > 0.5 and solid > 0.9 else 1)
PY

press "$win" Escape
for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "intro still running after Escape"
wait "$pid"
code=$?
pid=
[ "$code" = 0 ] || fail "exit code $code"
echo "PASS: $case"
