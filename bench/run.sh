#!/usr/bin/env bash
# Builds the benchmarks in an optimised build folder and runs them all, then prints one
# short summary:
#   - the player against libxmp (one pass of each song, multiples of real time, ratio): the
#     built-in song, a 32-channel stress song, a 10-channel song with pitch effects and an
#     8-channel chiptune song of short sample loops; and our cost per voice-frame of each, with
#     the chiptune song's against the stress song's; and what the loop tables buy (the songs with
#     and without them, taking turns in one process)
#   - the metaball surface per frame at several blob positions
#   - GIF decoding of the logo and of a large generated picture against giflib
#   - start-up to the first frame (median of fresh processes), where it goes step by step,
#     the same for a bare window with a context and one frame (the floor under it on this
#     machine), and the frame rate of the intro (offscreen, llvmpipe)
#
#   bench/run.sh [BUILD_DIR]      (default: build-bench in the repository; JOBS=n for the build)
#
# Figures are CPU time where the program can measure it and medians of repetitions; on a
# shared machine they still move by 10-20 %, so the load average is printed with them.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$repo/build-bench}
jobs=${JOBS:-2}
reps=5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

section() { printf '\n== %s ==\n' "$1"; }

section "build ($build)"
# The peers (libxmp, giflib) and everything else come from Debian packages.
bash "$repo/scripts/install-deps.sh" run test bench
source "$repo/scripts/configure.sh"
quill_configure bench "$build" >/dev/null
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
if [[ $build_type != Release && $build_type != RelWithDebInfo ]]; then
  echo "run.sh: $build is a '$build_type' build; benchmarks need Release or RelWithDebInfo" >&2
  exit 1
fi
cmake --build "$build" --target player_bench metaball_bench image_bench frame_bench startup_bench bare_window_bench \
  -j"$jobs" >/dev/null
echo "built ($build_type); load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"

section "player: ours against libxmp"
"$build/bench/player/player_bench" --reps "$reps" | tee "$work/player.txt"

section "player: ours with and without the loop tables (taking turns in one process)"
"$build/bench/player/player_bench" --reps "$reps" --without tables | tee "$work/tables.txt"

section "metaballs: SampleField + BuildSurface per frame (CPU time, median of $reps)"
"$build/bench/metaballs/metaball_bench" --benchmark_filter='BM_SurfaceFrame' --benchmark_repetitions="$reps" \
  --benchmark_report_aggregates_only=true --benchmark_out="$work/metaballs.csv" --benchmark_out_format=csv \
  2>/dev/null | grep -E '_median|^Benchmark|^---'

section "GIF: the logo and a large generated picture through our decoder and giflib (median of $reps)"
"$build/bench/image/image_bench" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
  --benchmark_out="$work/image.csv" --benchmark_out_format=csv 2>/dev/null | grep -E '_median|^Benchmark|^---'

section "intro: start-up and frames"
"$build/bench/frames/frame_bench" | tee "$work/frames.txt"

section "intro: start-up against a bare window with a context and one frame ($reps fresh processes each)"
for ((i = 0; i < reps; i++)); do
  "$build/bench/frames/frame_bench" --frames 10 | awk '/process start to first frame/ { print $7 }' >> "$work/startups.txt"
  "$build/bench/frames/bare_window_bench" | awk '/process start to first frame/ { print $8 }' >> "$work/bare.txt"
done
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }
echo "intro:       $(tr '\n' ' ' < "$work/startups.txt")ms  (median $(median "$work/startups.txt") ms)"
echo "bare window: $(tr '\n' ' ' < "$work/bare.txt")ms  (median $(median "$work/bare.txt") ms)"

section "intro: where the start-up goes (a separate run of the same steps)"
"$build/bench/frames/startup_bench"

# Summary: one line per figure, with its target where there is one.
player_rows() {  # song, ours xRT, ns per voice-frame, libxmp xRT and ratio (the last two empty without libxmp)
  awk '$3 ~ /^[0-9]+$/ { print $1, $6, $7, $9, $10 }' "$work/player.txt"
}
player_target() {  # the least ratio to libxmp for a song
  case $1 in
    built-in | chiptune-8ch) echo 3 ;;
    *) echo 2.5 ;;
  esac
}
voice_frame_ns() { awk -v song="$1" '$1 == song && $3 ~ /^[0-9]+$/ { print $7 }' "$work/player.txt"; }
metaball_worst=$(awk -F, '/_median/ { if ($4 > worst) worst = $4 } END { printf "%.0f", worst }' "$work/metaballs.csv")
metaball_positions=$(awk -F, '/_median/ { split($1, a, "[/_]"); printf "%s%s", sep, a[3]; sep = "," }' \
  "$work/metaballs.csv")
gif_rate() {  # MiB/s of one benchmark's median, empty when it did not run
  awk -F, -v name="\"$1_median\"" '$1 == name { print $6 / 1048576 }' "$work/image.csv"
}
startup=$(median "$work/startups.txt")
bare=$(median "$work/bare.txt")
fps=$(awk '/fps/ { print $(NF-1) }' "$work/frames.txt")
share=$(awk '/metaball CPU/ { print $(NF-3) }' "$work/frames.txt")

section "summary (load average now: $(cut -d' ' -f1-3 /proc/loadavg))"
row() { printf '%-34s %-56s %-12s %s\n' "$@"; }
row "figure" "result" "target" ""
while read -r song ours ns peer ratio; do
  target=$(player_target "$song")
  if [[ -n $ratio ]]; then
    row "player $song, ours/libxmp" "$(printf '%.0fx vs %.0fx real time = %s; %s ns/voice-frame' "$ours" "$peer" \
      "$ratio" "$ns")" ">= $target" "$(awk -v r="$ratio" -v t="$target" 'BEGIN { print (r >= t ? "ok" : "MISSED") }')"
  else
    row "player $song" "$(printf '%.0fx real time; %s ns/voice-frame' "$ours" "$ns")" "(no libxmp)" ""
  fi
done < <(player_rows)
chiptune_ns=$(voice_frame_ns chiptune-8ch)
stress_ns=$(voice_frame_ns stress-32ch)
if [[ -n $chiptune_ns && -n $stress_ns ]]; then
  row "  chiptune/stress per voice-frame" "$(awk -v a="$chiptune_ns" -v b="$stress_ns" \
    'BEGIN { printf "%s vs %s ns = %.2f", a, b, a / b }')" "<= 1.3" \
    "$(awk -v a="$chiptune_ns" -v b="$stress_ns" 'BEGIN { print (a <= 1.3 * b ? "ok" : "MISSED") }')"
fi
tables_gain=$(awk '$1 == "chiptune-8ch" && $2 ~ /^[0-9]+$/ { print $5 }' "$work/tables.txt")
[[ -n $tables_gain ]] && row "  chiptune without/with loop tables" "$tables_gain x the time (same output: turns in one process)" "" ""
row "metaball frame CPU, worst position" "$metaball_worst us (elapsed $metaball_positions ms)" "<= 40 us" \
  "$(awk -v w="$metaball_worst" 'BEGIN { print (w <= 40 ? "ok" : "MISSED") }')"
for image in Logo Large; do
  gif_ours=$(gif_rate "Decode$image")
  gif_peer=$(gif_rate "Decode${image}Giflib")
  label=$(tr '[:upper:]' '[:lower:]' <<< "$image")
  if [[ -n $gif_peer ]]; then
    row "GIF $label decode, ours/giflib" \
      "$(awk -v a="$gif_ours" -v b="$gif_peer" 'BEGIN { printf "%.0f vs %.0f MiB/s = %.2f", a, b, a / b }')" \
      ">= 1.5" "$(awk -v a="$gif_ours" -v b="$gif_peer" 'BEGIN { print (a >= 1.5 * b ? "ok" : "MISSED") }')"
  else
    row "GIF $label decode" "$(printf '%.0f MiB/s' "$gif_ours")" "(no giflib)" ""
  fi
done
row "start-up to first frame" "$startup ms from process start (median of $reps)" "<= 120 ms" \
  "$(awk -v s="$startup" 'BEGIN { print (s != "" && s <= 120 ? "ok" : "MISSED") }')"
row "  a bare window and one frame" "$bare ms; the intro's own share $(awk -v s="$startup" -v b="$bare" \
  'BEGIN { printf "%.0f", s - b }') ms" "" ""
row "frames at 800 x 600 (llvmpipe)" "$fps fps, metaball CPU $share of frame time" "" ""
