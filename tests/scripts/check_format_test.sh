#!/usr/bin/env bash
# scripts/check-format.sh fails on a source clang-format would change, and names it; a file laid
# out as clang-format lays it out passes.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}
printf 'int  main( ){return 0;}\n' > "$work/untidy.cpp"
cp "$work/untidy.cpp" "$work/tidy.cpp"
clang-format -i "$work/tidy.cpp"
if output=$(bash "$repo/scripts/check-format.sh" "$work/tidy.cpp" "$work/untidy.cpp"); then
    fail "an unformatted file passed: $output"
fi
grep -qx "$work/untidy.cpp" <<< "$output" || fail "the unformatted file is not named: $output"
if grep -q tidy.cpp <<< "$(grep -v untidy <<< "$output")"; then fail "a formatted file is named: $output"; fi
bash "$repo/scripts/check-format.sh" "$work/tidy.cpp" > /dev/null || fail "a formatted file failed"
echo "format check: an unformatted file fails and is named, a formatted one passes"
