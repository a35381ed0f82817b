#pragma once

#include <cstdint>
#include <vector>

#include "image/GifEncoder.h"

// The packed forms of the built-in assets (see assets/PackedAssets.h): their size, then their
// DEFLATE stream as the tools make it (tools/common/Deflate.h).
std::vector<uint8_t> PackBytes(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> PackPicture(const GifPicture& picture);
