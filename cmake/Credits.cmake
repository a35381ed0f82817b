# Reads CREDITS (NAME=VALUE lines) into CREDIT_GROUP, CREDIT_COPYRIGHT, CREDIT_GRAPHICS,
# CREDIT_CODE and CREDIT_MUSIC.
file(STRINGS ${CMAKE_SOURCE_DIR}/CREDITS creditLines REGEX "^[a-z]+=")
foreach(line IN LISTS creditLines)
  string(REGEX MATCH "^([a-z]+)=(.*)$" _ "${line}")
  string(TOUPPER "${CMAKE_MATCH_1}" key)
  set(CREDIT_${key} "${CMAKE_MATCH_2}")
endforeach()
foreach(key GROUP COPYRIGHT GRAPHICS CODE MUSIC)
  if(NOT CREDIT_${key})
    message(FATAL_ERROR "CREDITS names no ${key}")
  endif()
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/CREDITS)
