# The version the programs carry: `git describe --tags --always` of the source tree, or, in a
# source archive made by `git archive`, the same text from VERSION, where git wrote the
# description (empty without a tag) and the abbreviated commit on two lines.
# Sets QUILLARION_VERSION (the text) and QUILLARION_VERSION_NUMBERS (four numbers, comma
# separated, from a vMAJOR.MINOR.PATCH tag and the commits since it; 0,0,0,0 without a tag).
find_package(Git QUIET)
set(QUILLARION_VERSION "")
if(GIT_FOUND AND EXISTS ${CMAKE_SOURCE_DIR}/.git)
  execute_process(COMMAND ${GIT_EXECUTABLE} describe --tags --always
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE QUILLARION_VERSION
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT QUILLARION_VERSION AND EXISTS ${CMAKE_SOURCE_DIR}/VERSION)
  file(STRINGS ${CMAKE_SOURCE_DIR}/VERSION lines)
  foreach(line IN LISTS lines)
    if(line AND NOT line MATCHES "Format:" AND NOT QUILLARION_VERSION)
      set(QUILLARION_VERSION "${line}")  # the first line git filled in
    endif()
  endforeach()
endif()
if(NOT QUILLARION_VERSION)
  set(QUILLARION_VERSION "unknown")
endif()
if(QUILLARION_VERSION MATCHES "^v?([0-9]+)\\.([0-9]+)\\.([0-9]+)(-([0-9]+)-g)?")
  set(commits ${CMAKE_MATCH_5})
  if(NOT commits)
    set(commits 0)
  endif()
  set(QUILLARION_VERSION_NUMBERS "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},${commits}")
else()
  set(QUILLARION_VERSION_NUMBERS "0,0,0,0")
endif()
# Re-read when the checked-out commit changes.
if(EXISTS ${CMAKE_SOURCE_DIR}/.git/HEAD)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/.git/HEAD)
endif()
