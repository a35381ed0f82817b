#!/usr/bin/env bash
# Makes the archive people download: out/release/quillarion-VERSION.zip, VERSION the release
# number on the first line of the file VERSION (MAJOR.MINOR.PATCH), holding
#   quillarion.exe    the Windows build (scripts/build-windows.sh),
#   quillarion        the Linux build (scripts/build-linux.sh),
#   quillarion.html   the self-contained page (scripts/build-web.sh),
#   quillarion-VERSION-src.tar.gz  the source of the commit (git archive),
#   quillarion.nfo    what it is, from docs/quillarion.nfo.in and CREDITS (the version with
#                     the commit beside it, as the exe carries it),
#   quillarion.mp4    one pass of the song with the intro's frames, fading out over the pass's
#                     last two seconds, as the capture tool records it,
#   SHA256SUMS        the sums of the files above.
# --no-video leaves the video out, for a quick archive. The same commit makes the same bytes:
# the files go in in this order, each dated the commit's time, with fixed attributes, deflated.
# Says each step as it starts and how long it took. Installs what it needs, like the other
# scripts; complete on a fresh Debian 12 machine.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/configure.sh

video=1
case "${1:-}" in
    "") ;;
    --no-video) video=0 ;;
    *)
        echo "usage: bash scripts/release.sh [--no-video]" >&2
        exit 1 ;;
esac

started=$SECONDS
steps=5
[ $video = 0 ] || steps=6
step=0
# Runs one step: says what it is, then how long it took.
run_step() {
    local name=$1 began=$SECONDS
    shift
    step=$((step + 1))
    echo "== [$step/$steps] $name"
    "$@"
    echo "   $name: $((SECONDS - began)) s"
}

echo "== Installing what the release needs (first run only)"
bash scripts/install-deps.sh run windows web

version=$(head -n 1 VERSION)
if ! [[ $version =~ ^(0|[1-9][0-9]{0,3})\.(0|[1-9][0-9]{0,3})\.(0|[1-9][0-9]{0,3})$ ]]; then
    echo "VERSION's first line, '$version', is not a version MAJOR.MINOR.PATCH" >&2
    exit 1
fi
commit=$(git rev-parse --short HEAD)
stamp=$(git log -1 --format=%ct)
stage=out/release/quillarion-$version
archive=out/release/quillarion-$version.zip
source_archive=quillarion-$version-src.tar.gz
rm -rf "$stage" "$archive"
mkdir -p "$stage"

windows() {
    bash scripts/build-windows.sh
    cp out/windows/quillarion.exe "$stage/"
}
linux() {
    bash scripts/build-linux.sh
    cp out/linux/quillarion "$stage/"
}
web() {
    bash scripts/build-web.sh
    cp out/web/quillarion.html "$stage/"
}
# The commit's files as git holds them, VERSION filled in; gzip without a name or a time.
source_tree() {
    git archive --format=tar --prefix="quillarion-$version/" HEAD | gzip -n -9 > "$stage/$source_archive"
    echo "$source_archive: $(stat -c %s "$stage/$source_archive") bytes"
}
nfo() {
    # The newest C library version the Linux program asks for.
    local glibc
    glibc=$(objdump -T "$stage/quillarion" | grep -oE 'GLIBC_[0-9.]+' | sort -uV | tail -1)
    glibc=${glibc#GLIBC_}
    python3 - docs/quillarion.nfo.in "$version" "$commit" "$glibc" > "$stage/quillarion.nfo" << 'PY'
import re, sys
template, version, commit, glibc = sys.argv[1:5]
credits = dict(l.split("=", 1) for l in open("CREDITS").read().splitlines() if re.match(r"^[a-z]+=", l))
text = open(template).read().replace("@VERSION@", version).replace("@COMMIT@", commit)
text = text.replace("@GLIBC_VERSION@", glibc)
text = text.replace("@CREDIT_GROUP_CAPITALS@", credits["group"].upper())
for key, value in credits.items():
    text = text.replace(f"@CREDIT_{key.upper()}@", value)
sys.stdout.write(text)
PY
}
recording() {
    # The capture tool and the song renderer of the run build.
    local native=${QUILLARION_RUN_BUILD_DIR:-build-run}
    mkdir -p "$native"
    quill_configure run "$native" > "$native/release.log" 2>&1
    cmake --build "$native" -j"$(nproc)" --target quillarion-capture xmrender >> "$native/release.log" 2>&1 ||
        { tail -40 "$native/release.log"; exit 1; }
    # One pass: as long as xmrender's render up to where the song repeats, the last two seconds
    # of it fading out.
    "$native/tools/xmrender/xmrender" --pass -o "$native/pass.wav" > /dev/null
    local seconds
    seconds=$(python3 -c 'import sys, wave; w = wave.open(sys.argv[1]); print(w.getnframes() / w.getframerate())' \
        "$native/pass.wav")
    "$native/tools/capture/quillarion-capture" --fps 60 --seconds "$seconds" --fade-out 2 \
        --out "$stage/quillarion.mp4"
}

run_step "Windows: quillarion.exe" windows
run_step "Linux: quillarion" linux
run_step "Web: quillarion.html" web
run_step "Source: $source_archive" source_tree
nfo
files=(quillarion.exe quillarion quillarion.html "$source_archive" quillarion.nfo)
if [ $video = 1 ]; then
    run_step "Video: quillarion.mp4, one pass of the song" recording
    files+=(quillarion.mp4)
fi

pack() {
    (cd "$stage" && sha256sum "${files[@]}" > SHA256SUMS)
    files+=(SHA256SUMS)
    # Stored in the order given, dated the commit's time (UTC), readable by all and the two
    # programs runnable; deflated at a fixed level, so that the same files make the same archive.
    python3 - "$archive" "$stage" "$stamp" "${files[@]}" << 'PY'
import sys, time, zipfile
archive, stage, stamp, names = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
date = max(time.gmtime(stamp)[:6], (1980, 1, 1, 0, 0, 0))
with zipfile.ZipFile(archive, "w") as out:
    for name in names:
        info = zipfile.ZipInfo(name, date_time=date)
        info.create_system = 3  # Unix
        mode = 0o755 if name in ("quillarion", "quillarion.exe") else 0o644
        info.external_attr = (0o100000 | mode) << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        with open(f"{stage}/{name}", "rb") as f:
            out.writestr(info, f.read(), compresslevel=9)
PY
}
run_step "Archive: $archive" pack

echo "== $archive: $(stat -c %s "$archive") bytes, made in $((SECONDS - started)) s"
python3 -c 'import sys, zipfile
for i in zipfile.ZipFile(sys.argv[1]).infolist(): print(f"{i.file_size:>12}  {i.compress_size:>12}  {i.filename}")' "$archive"
