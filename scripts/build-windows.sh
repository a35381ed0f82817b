#!/usr/bin/env bash
# Cross-builds the intro for 64-bit Windows: out/windows/quillarion.exe, one file that
# imports only DLLs Windows ships. QUILLARION_WINDOWS_BUILD_DIR names the build folder
# (default build-windows); QUILLARION_WINDOWS_TARGETS=all also builds the suites that
# scripts/test.sh runs under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/configure.sh
source scripts/program-facts.sh

bash scripts/install-deps.sh windows

build=${QUILLARION_WINDOWS_BUILD_DIR:-build-windows}
mkdir -p out/windows
# shellcheck disable=SC2086  # the extra arguments are a list
QUILL_TARGETS=${QUILLARION_WINDOWS_TARGETS:-quillarion} quill_build windows "$build" ${QUILLARION_WINDOWS_CMAKE_ARGS:-}
# strip writes the time of day into the exe unless given a fixed one (as the linker is told
# to write none): the same sources make the same exe.
SOURCE_DATE_EPOCH=0 x86_64-w64-mingw32-strip -o out/windows/quillarion.exe "$build/program/quillarion.exe"

# Only Windows' own DLLs may be imported: the runtimes are linked in.
allowed='^(KERNEL32|USER32|GDI32|OPENGL32|GLU32|WINMM|msvcrt)\.dll$'
imports=$(x86_64-w64-mingw32-objdump -p out/windows/quillarion.exe | awk '/DLL Name:/ {print $3}')
if grep -viE "$allowed" <<< "$imports"; then
    echo "quillarion.exe imports DLLs that Windows does not ship (above)"
    exit 1
fi
# The exe ships within its size limit, as built (no packer).
size=$(stat -c %s out/windows/quillarion.exe)
limit=$quill_exe_size_limit
if [ "$size" -gt "$limit" ]; then
    echo "quillarion.exe is $size bytes, over its limit of $limit"
    exit 1
fi
echo "out/windows/quillarion.exe: $size bytes (limit $limit); imports $(tr '\n' ' ' <<< "$imports")"
