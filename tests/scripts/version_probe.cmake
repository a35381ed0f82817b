# Prints what cmake/Version.cmake makes of the tree QUILLARION_VERSION_TREE, for version_test.sh:
#   cmake -DQUILLARION_VERSION_TREE=DIR -P version_probe.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/Version.cmake)
message(STATUS "version=${QUILLARION_VERSION}|numbers=${QUILLARION_VERSION_NUMBERS}")
