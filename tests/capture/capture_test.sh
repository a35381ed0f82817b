#!/usr/bin/env bash
# quillarion-capture: one frame to a PNG file, a timed run to a folder (frames + song.wav),
# the same command giving the same bytes, a video with the frames of --at and sound, and
# clear failures for bad arguments or a failing encoder.
set -u
capture=$(readlink -f "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$capture" --at 1000 --out "$work/one.png" 2>/dev/null || fail "single frame"
file "$work/one.png" | grep -q "PNG image data, 800 x 600" || fail "not an 800 x 600 PNG"

"$capture" --fps 10 --seconds 1 --out "$work/a" 2>"$work/a.log" || fail "timed run"
# Its progress into a file: whole lines, the last one saying every frame is done.
[ "$(tail -n 1 "$work/a.log")" = "quillarion-capture: 10/10 frames" ] || fail "the log does not end with 10/10 frames"
if grep -q $'\r' "$work/a.log"; then fail "the log has carriage returns"; fi
# On a terminal: one line rewritten every ten frames, ended by a newline when done.
script -qec "$(printf '%q ' "$capture" --fps 20 --seconds 1 --out "$work/tty")" /dev/null < /dev/null \
    > "$work/tty.log" 2>&1 || fail "timed run on a terminal"
printf '\rquillarion-capture: 10/20 frames\rquillarion-capture: 20/20 frames\r\n' | cmp -s - "$work/tty.log" ||
    fail "progress on a terminal: $(cat -A "$work/tty.log")"
[ "$(ls "$work/a" | grep -c '^frame-.*\.png$')" = 10 ] || fail "expected 10 frames"
[ -s "$work/a/song.wav" ] || fail "no song.wav"
frames=$(( ($(stat -c %s "$work/a/song.wav") - 44) / 4 ))
[ "$frames" = 44100 ] || fail "song.wav holds $frames frames, expected one second"

"$capture" --fps 10 --seconds 1 --out "$work/b" 2>/dev/null || fail "second timed run"
diff -r "$work/a" "$work/b" > /dev/null || fail "the same command gave different bytes"

# A fade-out over the last half second: the frames and the sound before it are untouched, the
# last frame is black and the sound's last frame silent, with the level falling in between.
"$capture" --fps 10 --seconds 1 --fade-out 0.5 --out "$work/faded" 2>/dev/null || fail "timed run with a fade-out"
cmp -s "$work/a/frame-000004.png" "$work/faded/frame-000004.png" || fail "a frame before the fade changed"
python3 - "$work/a" "$work/faded" <<'PY' || fail "the fade-out does not end in black and silence"
import subprocess, sys, wave
def rgb(folder, n):
    return subprocess.run(["ffmpeg", "-loglevel", "error", "-i", f"{folder}/frame-{n:06d}.png", "-f", "rawvideo",
                           "-pix_fmt", "rgb24", "-"], check=True, capture_output=True).stdout
def samples(folder):
    w = wave.open(f"{folder}/song.wav")
    data = w.readframes(w.getnframes())
    return [int.from_bytes(data[i:i + 2], "little", signed=True) for i in range(0, len(data), 2)]
plain, faded = samples(sys.argv[1]), samples(sys.argv[2])
half = len(plain) // 2
assert plain[:half] == faded[:half], "the sound before the fade changed"
assert faded[-2:] == [0, 0], "the last sound frame is not silent"
assert max(map(abs, faded[-4410:])) < max(map(abs, plain[-4410:])), "the last tenth is not quieter"
assert not any(rgb(sys.argv[2], 9)), "the last frame is not black"
mean = lambda b: sum(b) / len(b)
for n in (5, 7):  # 5: the fade's first frame
    assert 0 < mean(rgb(sys.argv[2], n)) < mean(rgb(sys.argv[1], n)), f"frame {n} of the fade is not darker"
PY

# A video gets exactly the frames that --at renders at the same times: a stand-in ffmpeg
# keeps what it is given, and the real one turns the PNG frames into the same raw bytes.
mkdir -p "$work/stand-in"
cat > "$work/stand-in/ffmpeg" <<'STANDIN'
#!/bin/sh
[ "$1" = -version ] && exit 0
printf '%s\n' "$@" > "$(dirname "$0")/args"
cat > "$(dirname "$0")/frames.rgb"
STANDIN
chmod +x "$work/stand-in/ffmpeg"
video="$work/it's a \$video.mp4"  # reaches ffmpeg as one argument, unchanged, marked as a file name
QUILLARION_FFMPEG="$work/stand-in/ffmpeg" "$capture" --fps 10 --seconds 0.5 --out "$video" 2>/dev/null \
    || fail "video through the stand-in"
grep -qx 800x600 "$work/stand-in/args" || fail "the encoder was not told the frame size"
[ "$(tail -n 1 "$work/stand-in/args")" = "file:$video" ] || fail "the video's name did not reach the encoder intact"
"$capture" --at 0,100,200,300,400 --out "$work/at" 2>/dev/null || fail "frames at the video's times"
ffmpeg -loglevel error -i "$work/at/frame-%06d.png" -f rawvideo -pix_fmt rgb24 "$work/at.rgb" || fail "decoding the frames"
cmp -s "$work/at.rgb" "$work/stand-in/frames.rgb" || fail "the video's frames differ from the --at frames"

# The real encoder: H.264 and AAC, 800 x 600, as long as asked, the same bytes each time. The
# name is relative and holds a colon, which ffmpeg would read as a protocol ("take") in the
# video's name or in the sound track's (named after the video).
real="$work/take:1.mp4"
(cd "$work" && "$capture" --fps 10 --seconds 1 --out "take:1.mp4" 2>/dev/null) || fail "video through ffmpeg"
probe=$(ffprobe -v error -show_entries stream=codec_name,width,height:format=duration -of compact "file:$real")
grep -q "codec_name=h264|width=800|height=600" <<< "$probe" || fail "no 800 x 600 H.264 stream: $probe"
grep -q "codec_name=aac" <<< "$probe" || fail "no AAC stream: $probe"
grep -q "duration=1.0" <<< "$probe" || fail "not one second long: $probe"
"$capture" --fps 10 --seconds 1 --out "$work/again.mp4" 2>/dev/null || fail "second video through ffmpeg"
cmp -s "$real" "$work/again.mp4" || fail "the same command gave a different video"

# An encoder that gives up is a failure of the capture, not a crash of it.
printf '#!/bin/sh\n[ "$1" = -version ] && exit 0\nexit 1\n' > "$work/stand-in/ffmpeg"
QUILLARION_FFMPEG="$work/stand-in/ffmpeg" "$capture" --fps 10 --seconds 1 --out "$work/gone.mp4" 2>/dev/null
code=$?
[ "$code" != 0 ] && [ "$code" -lt 128 ] || fail "a failing encoder gave exit status $code"

"$capture" --help > /dev/null || fail "--help"

# Bad input: each case ends with exit code 1 and a message that says what is wrong.
# Columns: why | shell prefix (limits for the run) | arguments (in $work) | part of the message.
# A file-size limit makes every write past 8 KiB fail; the signal it would raise is ignored.
mkdir "$work/taken.mp4"
touch "$work/file"
ln -s /dev/full "$work/full.png"
while IFS='|' read -r why prefix arguments expected; do
    message=$(cd "$work" && sh -c "$prefix exec \"\$0\" $arguments" "$capture" 2>&1 > /dev/null)
    status=$?
    [ "$status" = 1 ] || fail "$why: exit code $status, expected 1 ($message)"
    printf '%s' "$message" | grep -qF -- "$expected" || fail "$why: the message lacks '$expected': $message"
done <<'CASES'
a negative length||--seconds -1 --out d|above 0 and at most 86400, not -1
a length that is not a number||--seconds nan --out d|not nan
longer than the song track's WAV file holds||--fps 1 --seconds 30000 --out d|holds at most 24347 s
two frames into one PNG||--at 0,10 --out x.png|give exactly one time
a fade-out of single frames||--at 0 --fade-out 1 --out x.png|--at excludes --fade-out
a negative fade-out||--fps 10 --seconds 1 --fade-out -1 --out d|--fade-out: must be a number of seconds
no times||--out d|give --at TIMES
an unknown option||--bogus --out d|--bogus
a folder inside a file||--at 0 --out file/x.png|cannot create file
a frame on a full device||--at 0 --out full.png|No space left on device
a frame cut off part-way|trap '' XFSZ; ulimit -f 16;|--at 0 --out cut.png|cannot write cut.png: File too large
the song track cut off part-way|trap '' XFSZ; ulimit -f 16;|--fps 1 --seconds 1 --out cut|song.wav
a video that ffmpeg cannot write (or no ffmpeg)||--fps 10 --seconds 1 --out taken.mp4|ffmpeg
CASES
echo PASS
