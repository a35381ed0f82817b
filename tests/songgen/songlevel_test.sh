#!/usr/bin/env bash
# quill-songlevel end to end: a song file measures as the built-in song does; a file it cannot
# read and one that is no XM song each end with a message and exit code 1.
# Usage: songlevel_test.sh QUILL_SONGLEVEL SOURCE_DIR
set -uo pipefail
tool=$1 source=$2
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

song=$source/assets/song.xm
"$tool" "$song" > "$work/file.txt" 2>&1 || fail "the song file gave exit code $?: $(cat "$work/file.txt")"
grep -qx "$song: $(stat -c %s "$song") bytes" "$work/file.txt" || fail "no size line for the file: $(cat "$work/file.txt")"
"$tool" > "$work/built-in.txt" 2>&1 || fail "the built-in song gave exit code $?"
# The same song: every line but the first (which names it) is the same.
diff <(tail -n +2 "$work/file.txt") <(tail -n +2 "$work/built-in.txt") ||
    fail "the song file measures differently from the built-in song"

"$tool" "$work/missing.xm" > "$work/missing.txt" 2>&1
[ $? = 1 ] || fail "a missing file did not end with exit code 1"
grep -q "cannot read $work/missing.xm" "$work/missing.txt" || fail "no message for a missing file: $(cat "$work/missing.txt")"

printf 'not a song' > "$work/text.xm"
"$tool" "$work/text.xm" > "$work/text.txt" 2>&1
[ $? = 1 ] || fail "a file that is no XM song did not end with exit code 1"
grep -q "is not a playable XM song" "$work/text.txt" || fail "no message for a file that is no song: $(cat "$work/text.txt")"
echo "PASS"
