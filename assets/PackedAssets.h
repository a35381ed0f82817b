// How the built-in assets are packed, shared by the unpacking in the executable and by the
// packing tool. A packed asset is its unpacked size (4 bytes, least significant first) and
// then a raw DEFLATE stream of that many bytes.
//
// The logo is packed as its picture rather than its GIF file, whose LZW stream DEFLATE cannot
// shrink: width and height (2 bytes each), the palette's size in bytes (2 bytes), the
// palette's RGB triples and the colour index of every pixel, top row first. Unpacking
// re-encodes it with the same GIF encoder that wrote assets/logo.gif, giving that file's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/GifEncoder.h"

constexpr size_t PackedSizeBytes = 4;
constexpr size_t PictureHeaderBytes = 6;

// The bytes of a packed asset; empty when it is malformed.
std::vector<uint8_t> UnpackAsset(const uint8_t* packed, size_t size);
// The picture a packed logo holds; width 0 when it is malformed.
GifPicture PictureFromBytes(const std::vector<uint8_t>& bytes);
// The bytes a picture is packed as (before DEFLATE).
std::vector<uint8_t> PictureToBytes(const GifPicture& picture);
