#!/usr/bin/env bash
# quill-icongen as a program: it writes the committed icon and, with --preview, a look at each
# size (without, the icon alone); a path it cannot write is a message and exit code 1.
# Usage: icongen_test.sh QUILL-ICONGEN SOURCE-DIR
set -euo pipefail
icongen=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

"$icongen" --out "$work/quillarion.ico" --preview "$work" 2> "$work/log" || fail "quill-icongen: $(cat "$work/log")"
cmp -s "$work/quillarion.ico" "$source/platform/windows/quillarion.ico" || fail "the icon differs from the committed one"
for size in 16 32 48 256; do
    # The 16 to 48 pixel images magnified 8 times, three panels side by side.
    scale=8
    [ $size -le 48 ] || scale=1
    read -r width height < <(python3 -c 'import struct, sys
d = open(sys.argv[1], "rb").read()
print(*struct.unpack(">II", d[16:24]) if d[:4] == b"\x89PNG" else (0, 0))' "$work/icon-$size.png")
    [ "$width $height" = "$((size * scale * 3)) $((size * scale))" ] ||
        fail "icon-$size.png is $width x $height, not $((size * scale * 3)) x $((size * scale))"
done

mkdir "$work/plain"
"$icongen" --out "$work/plain/quillarion.ico" 2> "$work/log" || fail "without --preview: $(cat "$work/log")"
[ "$(ls "$work/plain")" = quillarion.ico ] || fail "without --preview it wrote: $(ls "$work/plain")"

if "$icongen" --out "$work/missing/quillarion.ico" 2> "$work/log"; then fail "a path it cannot write gave exit code 0"; fi
grep -q "cannot write" "$work/log" || fail "no message for a path it cannot write: $(cat "$work/log")"
if "$icongen" --out "$work/again.ico" --preview "$work/missing" 2> "$work/log"; then
    fail "a preview folder it cannot write to gave exit code 0"
fi
grep -q "cannot write" "$work/log" || fail "no message for a preview folder it cannot write to"
echo "ok: quill-icongen"
