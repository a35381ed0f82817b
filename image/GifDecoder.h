#pragma once

#include <cstddef>
#include <cstdint>

// Result codes of DecodeGif, listed in the order in which the checks are made.
constexpr int GifOk = 0;
constexpr int GifNullArgument = -1;       // data or an out-parameter is null
constexpr int GifNotGif = -3;             // no "GIF" signature, or shorter than the 13-byte header
constexpr int GifNotVersion87a = -4;      // version is not "87a"
constexpr int GifNoImageDescriptor = -5;  // no complete image descriptor right after the header
constexpr int GifBadImageSize = -7;       // width or height is 0 or above 32767
constexpr int GifNoColourTable = -8;      // neither a global nor a local colour table
constexpr int GifBadCodeSize = -2;        // LZW minimum code size below 2 or above 9
constexpr int GifOutOfMemory = -6;        // a colour table copy or the pixel buffer cannot be allocated

// Decodes the single image of a GIF87a file held in memory (length bytes at data).
// On GifOk, *pixels holds width x height RGB pixels, rows bottom row first, allocated
// with calloc (pixels the data do not reach stay black); the caller releases it
// with free. On failure *pixels is null.
// Width and height are stored as soon as a valid image descriptor has been read.
// Not reentrant: the code table and reader state are shared by all calls.
int DecodeGif(const uint8_t* data, size_t length, uint8_t** pixels, int16_t* width, int16_t* height);
// The same decoding with every string walked through the stack and written straight
// into RGB: what DecodeGif's faster path must match, pixel for pixel.
int DecodeGifPlain(const uint8_t* data, size_t length, uint8_t** pixels, int16_t* width, int16_t* height);
