# The version the programs carry: the release number, MAJOR.MINOR.PATCH on VERSION's first
# line, with the commit beside it, "1.0.0 (abc1234)". The commit is git's in a git tree; in a
# source archive made by `git archive`, VERSION's second line, which git fills in (see
# .gitattributes); a tree with neither carries the number alone.
# Sets QUILLARION_VERSION_NUMBER (1.0.0), QUILLARION_COMMIT (abc1234, or empty),
# QUILLARION_VERSION (the text) and QUILLARION_VERSION_NUMBERS (1,0,0,0: Windows' fixed file
# version; its fourth number stays 0, as a commit is no number to compare). Reads the tree
# QUILLARION_VERSION_TREE, the source tree unless set (the test sets it, in script mode).
if(NOT QUILLARION_VERSION_TREE)
  set(QUILLARION_VERSION_TREE ${CMAKE_SOURCE_DIR})
endif()
set(versionFile ${QUILLARION_VERSION_TREE}/VERSION)
if(NOT EXISTS ${versionFile})
  message(FATAL_ERROR "${versionFile} is missing: its first line is the version, MAJOR.MINOR.PATCH")
endif()
# The first two lines, as they are (file(STRINGS) would skip an empty one).
file(READ ${versionFile} versionText)
string(REPLACE "\r" "" versionText "${versionText}")
string(REGEX MATCH "^([^\n]*)\n([^\n]*)" unused "${versionText}\n")
set(QUILLARION_VERSION_NUMBER "${CMAKE_MATCH_1}")
set(versionSecondLine "${CMAKE_MATCH_2}")
# Each number fits Windows' 16-bit fields.
if(NOT QUILLARION_VERSION_NUMBER MATCHES "^(0|[1-9][0-9]?[0-9]?[0-9]?)\\.(0|[1-9][0-9]?[0-9]?[0-9]?)\\.(0|[1-9][0-9]?[0-9]?[0-9]?)$")
  message(FATAL_ERROR "${versionFile}: the first line, '${QUILLARION_VERSION_NUMBER}', is not a version "
    "MAJOR.MINOR.PATCH (numbers 0 to 9999)")
endif()
set(QUILLARION_VERSION_NUMBERS "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},0")

set(QUILLARION_COMMIT "")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS ${QUILLARION_VERSION_TREE}/.git)  # .git: a folder, or a worktree's file
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short HEAD
    WORKING_DIRECTORY ${QUILLARION_VERSION_TREE} OUTPUT_VARIABLE QUILLARION_COMMIT
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  # Re-read when another commit is checked out or made: HEAD, and the branch it names.
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --git-path HEAD --symbolic-full-name HEAD
      WORKING_DIRECTORY ${QUILLARION_VERSION_TREE} OUTPUT_VARIABLE gitPaths
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    string(REPLACE "\n" ";" gitPaths "${gitPaths}")
    list(GET gitPaths 0 headPath)
    set(watched ${headPath})
    list(LENGTH gitPaths gitPathCount)
    if(gitPathCount GREATER 1)
      list(GET gitPaths 1 branch)
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --git-path ${branch}
        WORKING_DIRECTORY ${QUILLARION_VERSION_TREE} OUTPUT_VARIABLE branchPath
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      list(APPEND watched ${branchPath})
    endif()
    foreach(path IN LISTS watched)
      get_filename_component(path ${path} ABSOLUTE BASE_DIR ${QUILLARION_VERSION_TREE})
      if(EXISTS ${path})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
      endif()
    endforeach()
  endif()
endif()
# Filled in by git archive, not the bare placeholder.
if(NOT QUILLARION_COMMIT AND versionSecondLine MATCHES "^[0-9a-f]+$")
  set(QUILLARION_COMMIT ${versionSecondLine})
endif()
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${versionFile})
endif()

set(QUILLARION_VERSION ${QUILLARION_VERSION_NUMBER})
if(QUILLARION_COMMIT)
  set(QUILLARION_VERSION "${QUILLARION_VERSION_NUMBER} (${QUILLARION_COMMIT})")
endif()
