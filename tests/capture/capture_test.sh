#!/usr/bin/env bash
# quillarion-capture: one frame to a PNG file, a timed run to a folder (frames + song.wav),
# the same command giving the same bytes, and clear failures for bad arguments.
set -u
capture=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$capture" --at 1000 --out "$work/one.png" 2>/dev/null || fail "single frame"
file "$work/one.png" | grep -q "PNG image data, 800 x 600" || fail "not an 800 x 600 PNG"

"$capture" --fps 10 --seconds 1 --out "$work/a" 2>/dev/null || fail "timed run"
[ "$(ls "$work/a" | grep -c '^frame-.*\.png$')" = 10 ] || fail "expected 10 frames"
[ -s "$work/a/song.wav" ] || fail "no song.wav"
frames=$(( ($(stat -c %s "$work/a/song.wav") - 44) / 4 ))
[ "$frames" = 44100 ] || fail "song.wav holds $frames frames, expected one second"

"$capture" --fps 10 --seconds 1 --out "$work/b" 2>/dev/null || fail "second timed run"
diff -r "$work/a" "$work/b" > /dev/null || fail "the same command gave different bytes"

"$capture" --at 0,10 --out "$work/x.png" 2>/dev/null && fail "two frames into one PNG accepted"
"$capture" --out "$work/c" 2>/dev/null && fail "no times accepted"
"$capture" --help > /dev/null || fail "--help"
echo PASS
