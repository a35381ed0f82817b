/*
 * Turns an indexed picture into the bytes of a one-image GIF87a file. EncodeGif checks the picture
 * and options first, returning an empty vector on a failed check, then appends header, colour
 * table, image descriptor and pixel data in file order. The pixel data pass through EncodeLzw,
 * which finds repeated strings and hands their codes to a CCodeWriter for bit packing;
 * AppendSubBlocks then cuts the packed bytes into length-prefixed blocks. EncodeLzw does no range
 * checks itself and relies on those made by its caller.
 */
#include "image/GifEncoder.h"

#include <algorithm>

#include "base/ByteOrder.h"

namespace {

constexpr int MaxCodeBits = 12;
constexpr unsigned TableSize = 1u << MaxCodeBits;
constexpr int MaxTableExponent = 7;  // 2^(7+1) = 256 palette entries
constexpr uint8_t ColourTableFlag = 0x80;
constexpr uint8_t InterlaceFlag = 0x40;
constexpr uint8_t ImageSeparator = 0x2C;
constexpr uint8_t Trailer = 0x3B;
constexpr size_t MaxSubBlock = 255;

// Smallest exponent s with 2^(s+1) >= entries.
int TableExponent(size_t entries)
{
    int s = 0;
    // Five entries step through 2 and 4 to 8, giving s = 2; zero, one or two entries give 0.
    while ((size_t(2) << s) < entries)
        s++;
    return s;
}

void PutTable(std::vector<uint8_t>& out, const std::vector<uint8_t>& palette, int exponent)
{
    const size_t bytes = (size_t(2) << exponent) * 3;
    for (size_t i = 0; i < bytes; i++)
        out.push_back(i < palette.size() ? palette[i] : 0);
}

}  // namespace

void CCodeWriter::Put(unsigned code, int bits)
{
    // Fewer than 8 bits stay pending between calls, so a 12-bit code needs at most 19 of the 32
    // bits.
    pending |= (code & ((1u << bits) - 1)) << pendingBits;
    pendingBits += bits;
    while (pendingBits >= 8) {
        bytes.push_back(uint8_t(pending & 0xFF));
        pending >>= 8;
        pendingBits -= 8;
    }
}

std::vector<uint8_t> CCodeWriter::Finish()
{
    // Works on a copy, so the writer keeps its pending bits and can take more codes afterwards.
    std::vector<uint8_t> result = bytes;
    if (pendingBits > 0)
        result.push_back(uint8_t(pending & 0xFF));
    return result;
}

// The decoder adds a table entry one code later than the encoder does, so the
// encoder widens its codes when its next free entry passes 2^codeBits, and
// before the end code when it reaches it.
std::vector<uint8_t> EncodeLzw(const uint8_t* indices, size_t count, int minCodeSize, bool clearWhenFull)
{
    const unsigned clear = 1u << minCodeSize;
    const unsigned end = clear + 1;
    const unsigned firstFree = clear + 2;
    const unsigned alphabet = clear;

    // child[code * alphabet + index]: the code for string(code) + index, 0 when absent.
    std::vector<uint16_t> child(size_t(TableSize) * alphabet, 0);
    CCodeWriter writer;
    int codeBits = minCodeSize + 1;
    unsigned next = firstFree;

    auto reset = [&] {
        std::fill(child.begin(), child.end(), 0);
        codeBits = minCodeSize + 1;
        next = firstFree;
    };

    writer.Put(clear, codeBits);
    if (count == 0) {
        writer.Put(end, codeBits);
        return writer.Finish();
    }
    unsigned current = indices[0];
    for (size_t i = 1; i < count; i++) {
        const unsigned index = indices[i];
        uint16_t& link = child[size_t(current) * alphabet + index];
        if (link != 0) {
            current = link;
            continue;
        }
        writer.Put(current, codeBits);
        if (next < TableSize) {
            link = uint16_t(next++);
            // With minCodeSize 2, entries start at 6 with 3-bit codes; assigning entry 8 makes
            // next 9, and codes grow to 4 bits. The decoder has then only filled entry 7.
            if (next > (1u << codeBits) && codeBits < MaxCodeBits)
                codeBits++;
        } else if (clearWhenFull) {
            // the decoder fills its last entry on this code, then starts afresh
            writer.Put(clear, codeBits);
            reset();
        }
        current = index;
    }
    writer.Put(current, codeBits);
    // The last string adds no entry here, but the decoder still adds one on reading it and catches
    // up with next. Hence >= instead of >: with 3-bit codes and next at 8, the end code takes 4
    // bits.
    if (next >= (1u << codeBits) && codeBits < MaxCodeBits)
        codeBits++;
    writer.Put(end, codeBits);
    return writer.Finish();
}

void AppendSubBlocks(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes)
{
    // 600 bytes become blocks of 255, 255 and 90; empty input leaves just the terminator.
    for (size_t pos = 0; pos < bytes.size(); pos += MaxSubBlock) {
        const size_t n = std::min(MaxSubBlock, bytes.size() - pos);
        out.push_back(uint8_t(n));
        out.insert(out.end(), bytes.begin() + long(pos), bytes.begin() + long(pos + n));
    }
    out.push_back(0);
}

std::vector<uint8_t> EncodeGif(const GifPicture& picture, const GifEncodeOptions& options)
{
    const int m = options.minCodeSize;
    if (picture.width <= 0 || picture.height <= 0 || picture.width > 0xFFFF || picture.height > 0xFFFF)
        return {};
    if (m < 2 || m > 8 || picture.palette.empty() || picture.palette.size() % 3 != 0)
        return {};
    const size_t count = size_t(picture.width) * size_t(picture.height);
    if (picture.indices.size() != count)
        return {};
    // A larger index would select another code's row in EncodeLzw's child table, or run past its
    // end.
    for (uint8_t index : picture.indices)
        if (index >= (1u << m))
            return {};
    const int exponent = TableExponent(picture.palette.size() / 3);
    // The size field has three bits, so 257 colours, with exponent 8, are refused.
    if (exponent > MaxTableExponent)
        return {};

    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '7', 'a'};
    AppendLe16(out, uint16_t(picture.width));
    AppendLe16(out, uint16_t(picture.height));
    // packed: table flag, colour resolution 8 bits, table size
    const uint8_t tableBits = uint8_t(0x70 | exponent);
    out.push_back(options.localTable ? 0x70 : uint8_t(ColourTableFlag | tableBits));
    out.push_back(0);  // background colour
    out.push_back(0);  // aspect ratio
    if (!options.localTable)
        PutTable(out, picture.palette, exponent);

    out.push_back(ImageSeparator);
    AppendLe16(out, 0);
    AppendLe16(out, 0);
    AppendLe16(out, uint16_t(picture.width));
    AppendLe16(out, uint16_t(picture.height));
    uint8_t packed = options.interlaceFlag ? InterlaceFlag : 0;
    if (options.localTable)
        packed |= uint8_t(ColourTableFlag | exponent);
    out.push_back(packed);
    if (options.localTable)
        PutTable(out, picture.palette, exponent);

    out.push_back(uint8_t(m));
    AppendSubBlocks(out, EncodeLzw(picture.indices.data(), count, m, options.clearWhenFull));
    out.push_back(Trailer);
    return out;
}
