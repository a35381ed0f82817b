/*
 * Builds a complete palette PNG in memory. EncodePng packs the indices into rows, compresses them
 * and passes each part to PutChunk, which adds the length and checksum. The chunk order matters:
 * the header comes first, and the palette and its opacities must precede the image data.
 */
#include "tools/icongen/Png.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

#include "tools/common/Deflate.h"

namespace {

constexpr uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t IndexedColour = 3;
constexpr uint8_t NoFilter = 0;

// Most significant byte first, as PNG stores its numbers: 615 becomes 00 00 02 67.
void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

// Length, type, data and the CRC over type and data.
void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    Put32(out, uint32_t(data.size()));
    // Taken after the length is written, because the CRC leaves the length out.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

// zlib's best, in a moment where Zopfli takes seconds.
std::vector<uint8_t> ZlibDeflate(const std::vector<uint8_t>& raw)
{
    // The worst-case size. compress2 overwrites it with the bytes really used, and the buffer is
    // then cut to that.
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, raw.data(), uLong(raw.size()), Z_BEST_COMPRESSION);
    out.resize(size);
    return out;
}

}  // namespace

std::vector<uint8_t> EncodePng(const GifPicture& picture, const std::vector<uint8_t>& alphas, PngPacking packing)
{
    // Counts up to the highest index in use, not the palette's length, so the padding Quantise
    // adds is not stored. An empty picture still gets one entry.
    const int colours
        = picture.indices.empty() ? 1 : *std::max_element(picture.indices.begin(), picture.indices.end()) + 1;
    // Sixteen colours or fewer fit two pixels to a byte.
    const int bits = colours <= 16 ? 4 : 8;
    const int w = picture.width, h = picture.height;

    std::vector<uint8_t> header;
    Put32(header, uint32_t(w));
    Put32(header, uint32_t(h));
    header.insert(header.end(), {uint8_t(bits), IndexedColour, 0, 0, 0});  // no interlace

    // Each row: its filter byte, then the indices packed high bits first.
    const size_t rowBytes = (size_t(w) * size_t(bits) + 7) / 8;
    std::vector<uint8_t> raw;
    for (int y = 0; y < h; y++) {
        raw.push_back(NoFilter);
        // Must start as zeros because 4-bit indices are ORed in: 3 then 10 gives 0x3A. With an odd
        // width the last low half stays 0.
        std::vector<uint8_t> row(rowBytes, 0);
        for (int x = 0; x < w; x++) {
            const uint8_t index = picture.indices[size_t(y) * size_t(w) + size_t(x)];
            if (bits == 8)
                row[size_t(x)] = index;
            else
                row[size_t(x) / 2] |= uint8_t(x % 2 ? index : index << 4);
        }
        raw.insert(raw.end(), row.begin(), row.end());
    }

    std::vector<uint8_t> out(Signature, Signature + sizeof Signature);
    PutChunk(out, "IHDR", header);
    // Three bytes per entry; the palette must hold at least this many entries.
    PutChunk(out, "PLTE", std::vector<uint8_t>(picture.palette.begin(), picture.palette.begin() + 3 * colours));
    // The opacity list may be shorter than the palette, the rest being opaque, but not longer, so
    // it is cut to the stored colours.
    if (!alphas.empty())
        PutChunk(out, "tRNS",
                 std::vector<uint8_t>(alphas.begin(), alphas.begin() + std::min(int(alphas.size()), colours)));
    PutChunk(out, "IDAT",
             packing == PngPacking::Smallest ? DeflateSmallest(raw, DeflateFormat::Zlib) : ZlibDeflate(raw));
    PutChunk(out, "IEND", {});
    return out;
}
