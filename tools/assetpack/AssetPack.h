#pragma once

#include <cstdint>
#include <vector>

#include <zopfli/zopfli.h>

#include "image/GifEncoder.h"

// The packed forms of the built-in assets (see assets/PackedAssets.h). Their DEFLATE streams
// come from Zopfli, which searches far longer than zlib for smaller ones (about a tenth
// smaller here): every byte of them is in the Windows exe.
std::vector<uint8_t> PackBytes(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> PackPicture(const GifPicture& picture);

// DEFLATE as Zopfli makes it, raw or in one of its containers (ZOPFLI_FORMAT_ZLIB for PNG).
std::vector<uint8_t> DeflateSmallest(const std::vector<uint8_t>& bytes, ZopfliFormat format);
