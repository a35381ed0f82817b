#!/usr/bin/env bash
# Builds the Linux program the release carries: out/linux/quillarion, the intro on the system's
# SDL2, OpenGL and GLU, with the C++ runtime linked in (its error paths ending at abort(), as in
# the Windows exe), so that the only libraries it names are those every desktop Linux has. QUILLARION_LINUX_BUILD_DIR names the build folder (default
# build-linux). Prints the libraries it needs and the newest C library version it asks for.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/configure.sh
source scripts/program-facts.sh

bash scripts/install-deps.sh run

build=${QUILLARION_LINUX_BUILD_DIR:-build-linux}
mkdir -p out/linux
# OpenGL through libGL.so.1, which every desktop has (the newer libOpenGL.so.0 not always).
QUILL_TARGETS=quillarion quill_build run "$build" -DQUILLARION_TOOLS=OFF -DOpenGL_GL_PREFERENCE=LEGACY \
    -DQUILLARION_LEAN_RUNTIME=ON "-DCMAKE_EXE_LINKER_FLAGS=-static-libstdc++ -static-libgcc"
strip -o out/linux/quillarion "$build/program/quillarion"

# The libraries every desktop Linux has: SDL2, OpenGL and GLU, and the C library (with its
# maths library and its loader, which the linked-in exception unwinder asks where code lies).
allowed='^(libSDL2-2\.0\.so\.0|libGL\.so\.1|libGLU\.so\.1|libm\.so\.6|libc\.so\.6|ld-linux-x86-64\.so\.2)$'
needed=$(readelf -d out/linux/quillarion | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
if grep -vE "$allowed" <<< "$needed"; then
    echo "out/linux/quillarion needs libraries beyond SDL2, OpenGL, GLU and the C library (above)"
    exit 1
fi
glibc=$(quill_glibc_version out/linux/quillarion)
echo "out/linux/quillarion: $(stat -c %s out/linux/quillarion) bytes; needs $(tr '\n' ' ' <<< "$needed")(C library $glibc or later)"
