# Turns one file into a C++ source that defines an EmbeddedAsset.
# Run as: cmake -DINPUT=<file or empty> -DOUTPUT=<file.cpp> -DSYMBOL=<name> -P Embed.cmake
# An empty INPUT, or an empty file, gives {nullptr, 0}. The output is rewritten
# only when it changes.

set(size 0)
if(INPUT)
  file(READ "${INPUT}" hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
endif()

if(size GREATER 0)
  # 16 bytes per line, then each byte as 0xNN.
  set(hexByte "[0-9a-f][0-9a-f]")
  string(REGEX REPLACE "(${hexByte}${hexByte}${hexByte}${hexByte}${hexByte}${hexByte}${hexByte}${hexByte}${hexByte}${hexByte}${hexByte}${hexByte}${hexByte}${hexByte}${hexByte}${hexByte})"
         "\\1\n" lines "${hex}")
  string(REGEX REPLACE "(${hexByte})" "0x\\1," bytes "${lines}")
  get_filename_component(name "${INPUT}" NAME)
  set(content "// Generated from ${name}; do not edit.\n#include \"assets/Assets.h\"\n\nextern const EmbeddedAsset ${SYMBOL};\nstatic const unsigned char bytes[${size}] = {\n${bytes}\n};\n\nconst EmbeddedAsset ${SYMBOL} = {bytes, sizeof(bytes)};\n")
else()
  set(content "// Generated: the asset file is missing or empty.\n#include \"assets/Assets.h\"\n\nextern const EmbeddedAsset ${SYMBOL};\nconst EmbeddedAsset ${SYMBOL} = {nullptr, 0};\n")
endif()

file(WRITE "${OUTPUT}.tmp" "${content}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
