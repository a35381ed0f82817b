#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for the given number of seconds, starting from the committed seed corpus.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (targets: gif_fuzz xm_fuzz; default both, 60 s)
# 0 seconds only builds them; QUILLARION_FUZZ_BUILD=0 runs them as built (the test runner builds
# once, then runs the targets side by side).
# New inputs go to build-fuzz/corpus/TARGET, crashes to build-fuzz/crashes/TARGET and the
# whole libFuzzer output to build-fuzz/TARGET.log.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/configure.sh

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(gif_fuzz xm_fuzz)

build=${QUILLARION_FUZZ_BUILD_DIR:-build-fuzz}
if [ "${QUILLARION_FUZZ_BUILD:-1}" != 0 ]; then
    CC=clang CXX=clang++ QUILL_TARGETS="${targets[*]}" quill_build fuzz "$build"
fi
[ "$seconds" != 0 ] || exit 0

status=0
for target in "${targets[@]}"; do
    name=${target%_fuzz}
    corpus="$build/corpus/$target"
    crashes="$build/crashes/$target"
    mkdir -p "$corpus" "$crashes"
    binary=$(find "$build/fuzz" -type f -name "$target" -perm -u+x 2>/dev/null | head -1)
    if [ -z "$binary" ]; then
        echo "$target is not built in $build (scripts/fuzz.sh 0 $target builds it)"
        status=1
        continue
    fi
    log="$build/$target.log"
    echo "== $target for ${seconds}s"
    # A unit may take 60 s: a few bytes can declare a 3 GB picture, which AddressSanitizer takes
    # seconds to map and poison (more on a busy machine); a real hang still shows.
    if "$binary" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -malloc_limit_mb=4096 -close_fd_mask=1 \
        -print_final_stats=1 -artifact_prefix="$crashes/" "$corpus" "fuzz/corpus/$name" > "$log" 2>&1; then
        # The closing coverage line and the final statistics (runs, runs per second, new inputs).
        grep -E '^#[0-9]+[[:space:]]+DONE|^stat::' "$log"
    else
        tail -60 "$log"
        status=1
    fi
done
exit $status
