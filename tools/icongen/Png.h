#pragma once

#include <cstdint>
#include <vector>

#include "image/GifEncoder.h"

// A PNG file of an indexed picture: 4 bits per pixel when its palette has at most 16
// colours, 8 otherwise; the palette trimmed to the colours the pixels use. alphas, when given,
// is the opacity of the first palette entries (a tRNS chunk; the rest are opaque). Packed by
// Zopfli (what the exe carries), or quickly by zlib (pictures to look at).
enum class PngPacking { Smallest, Quick };
std::vector<uint8_t> EncodePng(const GifPicture& picture, const std::vector<uint8_t>& alphas = {},
                               PngPacking packing = PngPacking::Smallest);
