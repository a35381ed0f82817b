# From the Linux build: the Windows build's suites, its wave-out device and the intro end to end,
# under Wine (label windows). Windows.build first cross-builds them beside this build
# (BUILD-windows), after this build's xmrender and capture tool, whose render and frame they
# must match, and makes its Wine prefix. Each test runs a part of that build's ctest, one part
# at a time; a test that fails there runs once more, as Wine can fail for its own sake on a
# loaded machine (a lost server, a desktop that does not come up): a fault of ours fails both.
set(windowsBuild ${CMAKE_BINARY_DIR}-windows)
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)

add_test(NAME Windows.build COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/build-for-tests.sh windows ${CMAKE_BINARY_DIR})
set_tests_properties(Windows.build PROPERTIES FIXTURES_SETUP WindowsBuild LABELS windows TIMEOUT 3600
  RESOURCE_LOCK build-tree)

# quill_wine_part(name ctest-selection...)
function(quill_wine_part name)
  add_test(NAME Windows.${name}
    COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${windowsBuild} --output-on-failure --no-tests=error -j${cores}
            --repeat until-pass:2 ${ARGN})
  set_tests_properties(Windows.${name} PROPERTIES LABELS windows FIXTURES_REQUIRED WindowsBuild TIMEOUT 3600
    RESOURCE_LOCK wine)
endfunction()
quill_wine_part(image-suite -L ^image$)
quill_wine_part(metaball-suite -L ^metaballs$)
quill_wine_part(music-suite -L ^music$)
# The Windows backend: every other test of that build but the intro's end-to-end runs.
quill_wine_part(backend -LE "^(image|metaballs|music)$" -E "^WindowsIntroEndToEnd\\.")
quill_wine_part(intro-end-to-end -R "^WindowsIntroEndToEnd\\.")

# Wine's server for that prefix ends after the last of them.
add_test(NAME Windows.stop-wine COMMAND sh -c "WINEPREFIX='${windowsBuild}/wineprefix' wineserver -k || true")
set_tests_properties(Windows.stop-wine PROPERTIES FIXTURES_CLEANUP WindowsBuild LABELS windows TIMEOUT 60)
