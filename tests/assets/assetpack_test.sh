#!/usr/bin/env bash
# quill-assetpack: a copy of assets/ packs into the committed packed files; a folder with a file
# missing, empty or unreadable, a logo.gif the generator does not make, or nowhere to write ends
# with exit code 1 and a message naming what is wrong.
# Usage: assetpack_test.sh QUILL-ASSETPACK REPOSITORY
set -u
tool=$1
repo=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
copy_assets() {
    mkdir -p "$1/packed"
    cp "$repo"/assets/{song.xm,font.gif,logo.gif} "$1/"
}

copy_assets "$work/good"
"$tool" --assets "$work/good" 2> "$work/good.log" || { cat "$work/good.log"; fail "packing a copy of assets/"; }
for name in logo font song; do
    cmp -s "$work/good/packed/$name.pack" "$repo/assets/packed/$name.pack" || fail "$name.pack differs from the committed one"
done

# Columns: why | what is done to the copy | part of the message.
while IFS='|' read -r why change expected; do
    dir=$work/case
    rm -rf "$dir"
    copy_assets "$dir"
    (cd "$dir" && eval "$change")
    message=$("$tool" --assets "$dir" 2>&1 > /dev/null)
    status=$?
    [ "$status" = 1 ] || fail "$why: exit code $status, expected 1 ($message)"
    grep -qF -- "$expected" <<< "$message" || fail "$why: the message lacks '$expected': $message"
done <<'CASES'
no song|rm song.xm|cannot read
no font|rm font.gif|cannot read
no logo|rm logo.gif|cannot read
an empty song|: > song.xm|song.xm is missing or empty
an empty font|: > font.gif|font.gif is missing or empty
a logo the generator does not make|printf 'GIF89a' > logo.gif|logo.gif is not the logo the generator makes
no packed folder to write into|rmdir packed|cannot write
CASES
echo PASS
