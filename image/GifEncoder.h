#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A small GIF87a writer: one image, one colour table, LZW-compressed indices.
// It writes the subset that the intro's decoder reads, and tests use its parts to
// build hand-made code streams.

// An indexed picture: colour indices, top row first, and its palette.
struct GifPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> palette;  // RGB triples; padded with black to a power of two >= 2
    std::vector<uint8_t> indices;  // width * height entries
};

struct GifEncodeOptions {
    int minCodeSize = 8;         // 2..8 (indices are bytes); every index must be below 2^minCodeSize
    bool clearWhenFull = true;   // send a clear code once the table holds 4096 entries,
                                 // otherwise keep coding with the full table
    bool localTable = false;     // write the palette as the image's local table instead of the global one
    bool interlaceFlag = false;  // set the interlace bit (the rows are written in order all the same)
};

// Packs codes of varying width, least significant bit first, as GIF does.
class CCodeWriter {
public:
    void Put(unsigned code, int bits);
    // The bytes so far; a last partial byte is padded with zero bits.
    std::vector<uint8_t> Finish();

private:
    std::vector<uint8_t> bytes;
    uint32_t pending = 0;
    int pendingBits = 0;
};

// LZW code stream for the indices: opens with a clear code, ends with the end code.
std::vector<uint8_t> EncodeLzw(const uint8_t* indices, size_t count, int minCodeSize, bool clearWhenFull);

// Appends bytes as data sub-blocks of at most 255 bytes and the terminating empty block.
void AppendSubBlocks(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes);

// The whole file. Empty when the picture or the options are invalid.
std::vector<uint8_t> EncodeGif(const GifPicture& picture, const GifEncodeOptions& options = {});
