#!/usr/bin/env bash
# Cross-builds the intro for 64-bit Windows: out/windows/quillarion.exe, one file that
# imports only DLLs Windows ships. QUILLARION_WINDOWS_BUILD_DIR names the build folder
# (default build-windows); QUILLARION_WINDOWS_TARGETS=all also builds the suites that
# scripts/test.sh runs under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/configure.sh

bash scripts/install-deps.sh windows

build=${QUILLARION_WINDOWS_BUILD_DIR:-build-windows}
mkdir -p "$build" out/windows
if ! { quill_configure windows "$build" ${QUILLARION_WINDOWS_CMAKE_ARGS:-} &&
       cmake --build "$build" -j"$(nproc)" --target ${QUILLARION_WINDOWS_TARGETS:-quillarion}; } \
       > "$build/build.log" 2>&1; then
    tail -40 "$build/build.log"
    exit 1
fi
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
# The exe is a download of its own: it ships within 150 KB, as built (no packer).
size=$(stat -c %s out/windows/quillarion.exe)
limit=153600
if [ "$size" -gt "$limit" ]; then
    echo "quillarion.exe is $size bytes, over its limit of $limit"
    exit 1
fi
echo "out/windows/quillarion.exe: $size bytes (limit $limit); imports $(tr '\n' ' ' <<< "$imports")"
