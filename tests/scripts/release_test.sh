#!/usr/bin/env bash
# The release command's quick form (--no-video), run twice: the archive holds the exe, the Linux
# program, the page, the source, the .nfo and SHA256SUMS, in that order, every entry deflated;
# the sums check out; the .nfo is plain ASCII in lines of at most 80 characters and names the
# version and the credits; the exe stays within its size limit; the Linux program names only
# the libraries every desktop has and runs end to end from the unpacked archive; the source
# archive unpacks into one folder with the version filled in, holds exactly the commit's files
# and builds the intro; and the second run makes the same bytes as the first.
# Usage: release_test.sh [CLOSE-REQUEST-TOOL]   (the e2e tests' tool, for the Linux program's run)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
cd "$repo"
source scripts/program-facts.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

# The release's version: VERSION's first line, a number a person can compare, with the commit
# beside it in the .nfo as in the exe.
version=$(head -n 1 VERSION)
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "VERSION's first line, '$version', is not MAJOR.MINOR.PATCH"
commit=$(git rev-parse --short HEAD)
archive=out/release/quillarion-$version.zip
close_tool=${1:-none}
bash scripts/release.sh --no-video > "$work/first.log" 2>&1 || { tail -40 "$work/first.log"; fail "release.sh"; }
cp "$archive" "$work/first.zip"
bash scripts/release.sh --no-video > "$work/second.log" 2>&1 || { tail -40 "$work/second.log"; fail "release.sh again"; }
cmp "$work/first.zip" "$archive" || fail "two runs made different archives"

listing=$(python3 -c 'import sys, zipfile; print(" ".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$archive")
expected="quillarion.exe quillarion quillarion.html quillarion-$version-src.tar.gz quillarion.nfo SHA256SUMS"
[ "$listing" = "$expected" ] || fail "the archive holds: $listing"
stored=$(python3 -c 'import sys, zipfile
print(" ".join(i.filename for i in zipfile.ZipFile(sys.argv[1]).infolist() if i.compress_type != zipfile.ZIP_DEFLATED))' "$archive")
[ -z "$stored" ] || fail "entries not deflated: $stored"

mkdir "$work/unpacked"
# Unpacked as unzip does, with the modes the archive gives.
python3 -c 'import os, sys, zipfile
archive = zipfile.ZipFile(sys.argv[1])
archive.extractall(sys.argv[2])
for i in archive.infolist():
    os.chmod(os.path.join(sys.argv[2], i.filename), i.external_attr >> 16 & 0o777)' "$archive" "$work/unpacked"
(cd "$work/unpacked" && sha256sum --check --strict SHA256SUMS > /dev/null) || fail "SHA256SUMS does not check out"
[ "$(wc -l < "$work/unpacked/SHA256SUMS")" = 5 ] || fail "SHA256SUMS lists $(wc -l < "$work/unpacked/SHA256SUMS") files"

nfo=$work/unpacked/quillarion.nfo
if LC_ALL=C grep -n '[^ -~]' "$nfo"; then fail "the .nfo has characters other than printable ASCII (above)"; fi
if awk 'length > 80 { print NR ": " length " characters"; found = 1 } END { exit !found }' "$nfo"; then
    fail "the .nfo has lines over 80 characters (above)"
fi
grep -qF "version $version ($commit)" "$nfo" || fail "the .nfo does not name the version $version ($commit)"
grep -qF "quillarion-$version-src.tar.gz" "$nfo" || fail "the .nfo does not name the source archive"
[ "$(tail -n 1 "$nfo")" = "$(head -n 1 "$nfo")" ] || fail "the .nfo does not end with the rule it begins with"
if grep -n '@[A-Z_]*@' "$nfo"; then fail "the .nfo has placeholders left (above)"; fi
python3 "$repo/tests/scripts/credits_test.py" --nfo "$nfo" || fail "the .nfo's credits"

# The Linux program: only the libraries every desktop has, and a run on a virtual display from
# the unpacked archive (answered No, frames drawn, ended by Escape with exit code 0).
linux=$work/unpacked/quillarion
[ -x "$linux" ] || fail "the Linux program is not runnable as unpacked"
needed=$(readelf -d "$linux" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
[ "$needed" = "ld-linux-x86-64.so.2 libGL.so.1 libGLU.so.1 libSDL2-2.0.so.0 libc.so.6 libm.so.6 " ] ||
    fail "the Linux program needs: $needed"
glibc=$(quill_glibc_version "$linux")
grep -q "C library $glibc or later" "$nfo" || fail "the .nfo does not say the C library it needs ($glibc)"
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 \
    bash "$repo/tests/e2e/intro_e2e.sh" "$linux" "$close_tool" escape > "$work/linux-e2e.log" 2>&1 ||
    { cat "$work/linux-e2e.log"; fail "the Linux program from the archive did not run end to end"; }

# The source: one folder, VERSION filled in by git, exactly the commit's files, and it builds
# the intro. Found by its pattern, so that the version's form does not matter here.
shopt -s nullglob
sources=("$work"/unpacked/quillarion-*-src.tar.gz)
shopt -u nullglob
[ ${#sources[@]} = 1 ] || fail "the release holds ${#sources[@]} source archives"
mkdir "$work/source"
tar -xzf "${sources[0]}" -C "$work/source" || fail "the source archive does not unpack"
folders=$(ls "$work/source")
[ "$(wc -l <<< "$folders")" = 1 ] || fail "the source archive unpacks into more than one folder: $folders"
[ "$folders" = "quillarion-$version" ] || fail "the source archive's folder is $folders, not quillarion-$version"
source_dir=$work/source/$folders
[ "$(cat "$source_dir/VERSION")" = "$version"$'\n'"$commit" ] ||
    fail "the source's VERSION is not $version and the commit $commit: $(cat "$source_dir/VERSION")"
diff <(git ls-tree -r --name-only HEAD | LC_ALL=C sort) <(cd "$source_dir" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) \
    > "$work/source.diff" || { cat "$work/source.diff"; fail "the source archive's files differ from the commit's (above)"; }
# Its own scripts configure it; the intro alone is built (the run build's compiler flags).
(
    cd "$source_dir"
    source scripts/configure.sh
    quill_configure run "$work/source-build" && cmake --build "$work/source-build" -j"$(nproc)" --target quillarion
) > "$work/source-build.log" 2>&1 || { tail -40 "$work/source-build.log"; fail "the source archive does not build the intro"; }
[ -x "$work/source-build/program/quillarion" ] || fail "the source archive's build made no intro"

size=$(stat -c %s "$work/unpacked/quillarion.exe")
[ "$size" -le "$quill_exe_size_limit" ] || fail "quillarion.exe is $size bytes, over $quill_exe_size_limit"
echo "release: $(stat -c %s "$archive") bytes, the same twice; quillarion.exe $size bytes (limit $quill_exe_size_limit);" \
     "quillarion needs $needed(C library $glibc)"
