#!/usr/bin/env bash
# The release command's quick form (--no-video), run twice: the archive holds the exe, the page,
# the .nfo and SHA256SUMS, in that order; the sums check out; the .nfo is plain ASCII in lines
# of at most 80 characters; the exe stays within its size limit; and the second run makes the
# same bytes as the first.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
cd "$repo"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The exe's size limit in bytes, 200 KB: what the Windows build reaches today with the song and
# the pictures stored in it and the C++ runtime linked in (the goal is 128 KB, 131072 bytes).
ExeSizeLimit=204800

fail() {
    echo "FAIL: $*"
    exit 1
}

archive=out/release/quillarion-$(git describe --tags --always).zip
bash scripts/release.sh --no-video > "$work/first.log" 2>&1 || { tail -40 "$work/first.log"; fail "release.sh"; }
cp "$archive" "$work/first.zip"
bash scripts/release.sh --no-video > "$work/second.log" 2>&1 || { tail -40 "$work/second.log"; fail "release.sh again"; }
cmp "$work/first.zip" "$archive" || fail "two runs made different archives"

listing=$(python3 -c 'import sys, zipfile; print(" ".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$archive")
[ "$listing" = "quillarion.exe quillarion.html quillarion.nfo SHA256SUMS" ] || fail "the archive holds: $listing"

mkdir "$work/unpacked"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$archive" "$work/unpacked"
(cd "$work/unpacked" && sha256sum --check --strict SHA256SUMS > /dev/null) || fail "SHA256SUMS does not check out"
[ "$(wc -l < "$work/unpacked/SHA256SUMS")" = 3 ] || fail "SHA256SUMS lists $(wc -l < "$work/unpacked/SHA256SUMS") files"

nfo=$work/unpacked/quillarion.nfo
if LC_ALL=C grep -n '[^ -~]' "$nfo"; then fail "the .nfo has characters other than printable ASCII (above)"; fi
if awk 'length > 80 { print NR ": " length " characters"; found = 1 } END { exit !found }' "$nfo"; then
    fail "the .nfo has lines over 80 characters (above)"
fi
grep -q "$(git describe --tags --always)" "$nfo" || fail "the .nfo does not name the version"

size=$(stat -c %s "$work/unpacked/quillarion.exe")
[ "$size" -le $ExeSizeLimit ] || fail "quillarion.exe is $size bytes, over $ExeSizeLimit"
echo "release: $(stat -c %s "$archive") bytes, the same twice; quillarion.exe $size bytes"
