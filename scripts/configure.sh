# Sourced by the scripts that build. quill_configure KIND DIR [CMAKE_ARG...] configures DIR
# for one use, stating every option that use relies on: a folder that another script (or
# another use) configured before is set right again, whatever its cache held.
#   run       the intro and its tools, optimised, without tests or benchmarks
#   test      everything, with every test suite, warnings as errors
#   sanitize  the test suites under a sanitizer (given as -DQUILLARION_SANITIZE=...)
#   fuzz      the libFuzzer targets only
#   bench     the benchmarks, in the folder's optimised build type (RelWithDebInfo when new)
#   windows   the mingw-w64 cross-build of the intro and the suites that run under Wine
#   web       the Emscripten build of the intro alone
# Extra CMake arguments come last, so they win.
quill_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

quill_configure() {
  local kind=$1 dir=$2 launcher=()
  shift 2
  # Unset: the test folders go back to their default (all, or the Windows suites).
  local options=(-UQUILLARION_TEST_DIRS -DQUILLARION_FUZZ=OFF -DQUILLARION_SANITIZE=)
  case $kind in
    run)
      options+=(-DCMAKE_BUILD_TYPE=Release -DQUILLARION_TESTS=OFF -DQUILLARION_BENCH=OFF -DQUILLARION_TOOLS=ON
        -DQUILLARION_WERROR=OFF) ;;
    test)
      options+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLARION_TESTS=ON -DQUILLARION_BENCH=ON -DQUILLARION_TOOLS=ON
        -DQUILLARION_WERROR=ON) ;;
    sanitize)
      options+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLARION_TESTS=ON -DQUILLARION_BENCH=OFF -DQUILLARION_TOOLS=ON
        -DQUILLARION_WERROR=OFF) ;;
    fuzz)
      options+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLARION_FUZZ=ON -DQUILLARION_TESTS=OFF -DQUILLARION_BENCH=OFF
        -DQUILLARION_TOOLS=ON) ;;
    bench)
      local type
      type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$dir/CMakeCache.txt" 2>/dev/null || true)
      [[ $type == Release || $type == RelWithDebInfo ]] || type=RelWithDebInfo
      options+=(-DCMAKE_BUILD_TYPE="$type" -DQUILLARION_BENCH=ON -DQUILLARION_TOOLS=ON) ;;
    windows)
      # A folder configured with another compiler than the toolchain's (the POSIX-threads one,
      # before) starts afresh: CMake keeps the compiler it first found.
      local compiler
      compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER \(.*\))$/\1/p' "$quill_repo/cmake/mingw-w64.cmake")
      if [ -f "$dir/CMakeCache.txt" ] &&
         ! cat "$dir"/CMakeFiles/*/CMakeCXXCompiler.cmake 2>/dev/null | grep -q "^set(CMAKE_CXX_COMPILER \".*/$compiler\")"; then
        rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
      fi
      options+=(-DCMAKE_TOOLCHAIN_FILE="$quill_repo/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release
        -DQUILLARION_TESTS=ON -DQUILLARION_BENCH=OFF -DQUILLARION_TOOLS=OFF -DQUILLARION_WERROR=ON) ;;
    web)
      launcher=(emcmake)
      options+=(-DCMAKE_BUILD_TYPE=Release -DQUILLARION_TESTS=OFF -DQUILLARION_BENCH=OFF -DQUILLARION_TOOLS=OFF
        -DQUILLARION_WERROR=ON) ;;
    *)
      echo "quill_configure: unknown kind '$kind'" >&2
      return 1 ;;
  esac
  "${launcher[@]}" cmake -S "$quill_repo" -B "$dir" -G Ninja "${options[@]}" "$@"
}

# quill_build KIND DIR [CMAKE_ARG...] configures DIR as quill_configure does and builds it
# quietly: the targets named in QUILL_TARGETS (all when unset), with the whole output in
# DIR/build.log, whose last lines it shows only when configuring or building fails.
quill_build() {
  local dir=$2
  mkdir -p "$dir"
  # shellcheck disable=SC2086  # QUILL_TARGETS is a list of target names
  if ! { quill_configure "$@" && cmake --build "$dir" -j"$(nproc)" ${QUILL_TARGETS:+--target $QUILL_TARGETS}; } \
      > "$dir/build.log" 2>&1; then
    tail -40 "$dir/build.log"
    echo "quill_build: building $dir failed (the whole log: $dir/build.log)" >&2
    return 1
  fi
}
