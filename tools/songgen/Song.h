// The built-in song, assembled from its score and its synthesised instruments.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/xmwriter/XmWriter.h"

// Throws std::runtime_error when the score does not parse.
XmwSong MakeSong();

// The bytes of assets/song.xm.
std::vector<uint8_t> MakeSongFile();
