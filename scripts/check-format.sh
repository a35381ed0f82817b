#!/usr/bin/env bash
# Checks every C, C++ and JavaScript source against .clang-format; lists the files that are not
# laid out as it says. The sources are git's files, or every such file outside the build
# folders in a tree without git (a source archive); or the files given.
# Usage: scripts/check-format.sh [FILE...]
set -euo pipefail
files=()
for file in "$@"; do files+=("$(realpath "$file")"); done
cd "$(dirname "$0")/.."

if [ ${#files[@]} -gt 0 ]; then
    sources() { printf '%s\n' "${files[@]}"; }
elif [ -d .git ] || [ -f .git ]; then
    sources() { git ls-files '*.cpp' '*.h' '*.c' '*.js'; }
else
    sources() { find . \( -path './build*' -o -path './out' \) -prune -o -type f \
        \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.js' \) -print; }
fi
unformatted=$(sources | xargs clang-format --dry-run 2>&1 | { grep -oE '^[^:]+\.(cpp|h|c|js)' || true; } | sort -u)
if [ -n "$unformatted" ]; then
    echo "not formatted (run: clang-format -i FILE):"
    echo "$unformatted"
    exit 1
fi
echo "all $(sources | wc -l) sources formatted"
