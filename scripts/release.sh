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
source scripts/program-facts.sh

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
    python3 scripts/release-files.py nfo docs/quillarion.nfo.in "$version" "$commit" \
        "$(quill_glibc_version "$stage/quillarion")" > "$stage/quillarion.nfo"
}
recording() {
    # The capture tool and the song renderer of the run build.
    local native=${QUILLARION_RUN_BUILD_DIR:-build-run}
    QUILL_TARGETS="quillarion-capture xmrender" quill_build run "$native"
    # One pass: as long as xmrender's render up to where the song repeats, the last two seconds
    # of it fading out.
    "$native/tools/xmrender/xmrender" --pass -o "$native/pass.wav" > /dev/null
    local seconds
    seconds=$(python3 scripts/release-files.py seconds "$native/pass.wav")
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
    python3 scripts/release-files.py zip "$archive" "$stage" "$stamp" "${files[@]}"
}
run_step "Archive: $archive" pack

echo "== $archive: $(stat -c %s "$archive") bytes, made in $((SECONDS - started)) s"
python3 scripts/release-files.py list "$archive"
