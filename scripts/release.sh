#!/usr/bin/env bash
# Makes the archive people download: out/release/quillarion-VERSION.zip, VERSION from
# `git describe --tags --always`, holding
#   quillarion.exe    the Windows build (scripts/build-windows.sh),
#   quillarion.html   the self-contained page (scripts/build-web.sh),
#   quillarion.nfo    what it is, from docs/quillarion.nfo.in,
#   quillarion.mp4    one pass of the song with the intro's frames, as the capture tool records it,
#   SHA256SUMS        the sums of the files above.
# --no-video leaves the video out, for a quick archive. The same commit makes the same bytes:
# the files go in in this order, each dated the commit's time, with fixed attributes.
# Installs what it needs, like the other scripts; complete on a fresh Debian 12 machine.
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
bash scripts/install-deps.sh run windows web

version=$(git describe --tags --always)
stamp=$(git log -1 --format=%ct)
stage=out/release/quillarion-$version
archive=out/release/quillarion-$version.zip
rm -rf "$stage" "$archive"
mkdir -p "$stage"

echo "== Windows: quillarion.exe"
bash scripts/build-windows.sh
cp out/windows/quillarion.exe "$stage/"

echo "== Web: quillarion.html"
bash scripts/build-web.sh
cp out/web/quillarion.html "$stage/"

sed "s/@VERSION@/$version/" docs/quillarion.nfo.in > "$stage/quillarion.nfo"

files=(quillarion.exe quillarion.html quillarion.nfo)
if [ $video = 1 ]; then
    echo "== Video: quillarion.mp4, one pass of the song"
    # The capture tool and the song renderer of the run build (scripts/build-web.sh built it).
    native=${QUILLARION_RUN_BUILD_DIR:-build-run}
    mkdir -p "$native"
    quill_configure run "$native" > "$native/release.log" 2>&1
    cmake --build "$native" -j"$(nproc)" --target quillarion-capture xmrender >> "$native/release.log" 2>&1 ||
        { tail -40 "$native/release.log"; exit 1; }
    # One pass: as long as xmrender's render up to where the song repeats.
    "$native/tools/xmrender/xmrender" --pass -o "$native/pass.wav" > /dev/null
    seconds=$(python3 -c 'import sys, wave; w = wave.open(sys.argv[1]); print(w.getnframes() / w.getframerate())' \
        "$native/pass.wav")
    "$native/tools/capture/quillarion-capture" --fps 60 --seconds "$seconds" \
        --out "$stage/quillarion.mp4"
    files+=(quillarion.mp4)
fi

(cd "$stage" && sha256sum "${files[@]}" > SHA256SUMS)
files+=(SHA256SUMS)

# Stored in the order given, dated the commit's time (UTC), as plain files readable by all;
# deflated at a fixed level, so that the same files make the same archive.
python3 - "$archive" "$stage" "$stamp" "${files[@]}" << 'EOF'
import sys, time, zipfile
archive, stage, stamp, names = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
date = max(time.gmtime(stamp)[:6], (1980, 1, 1, 0, 0, 0))
with zipfile.ZipFile(archive, "w") as out:
    for name in names:
        info = zipfile.ZipInfo(name, date_time=date)
        info.create_system = 3  # Unix
        info.external_attr = 0o100644 << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        with open(f"{stage}/{name}", "rb") as f:
            out.writestr(info, f.read(), compresslevel=9)
EOF

echo "== $archive: $(stat -c %s "$archive") bytes, made in $((SECONDS - started)) s"
python3 -c 'import sys, zipfile
for i in zipfile.ZipFile(sys.argv[1]).infolist(): print(f"{i.file_size:>12}  {i.filename}")' "$archive"
