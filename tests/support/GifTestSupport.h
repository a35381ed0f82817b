#pragma once

// Small GIFs built in code, and a decode that keeps what DecodeGif handed back.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "base/ByteOrder.h"
#include "image/GifDecoder.h"
#include "image/GifEncoder.h"

namespace giftest {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

constexpr Rgb Black = {0, 0, 0};

// Every entry differs from the others and from black.
inline Rgb GlobalColour(int i)
{
    return {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7 + 3)};
}
inline Rgb LocalColour(int i)
{
    return {uint8_t(i), uint8_t(i), 200};
}

// A code and its width in bits.
using Code = std::pair<unsigned, int>;

inline std::vector<uint8_t> Pack(const std::vector<Code>& codes)
{
    CCodeWriter writer;
    for (const auto& [code, bits] : codes)
        writer.Put(code, bits);
    return writer.Finish();
}

struct GifFields {
    const char* version = "87a";
    int width = 4;
    int height = 1;
    int globalEntries = 256;  // 0: no global table; otherwise a power of two from 2 to 256
    int localEntries = 0;     // 0: no local table
    bool interlaced = false;
    int minCodeSize = 8;
    std::vector<uint8_t> data;  // the code stream, cut into sub-blocks
};

inline int Exponent(int entries)
{
    int s = 0;
    while ((2 << s) < entries)
        s++;
    return s;
}

inline std::vector<uint8_t> BuildGif(const GifFields& fields)
{
    std::vector<uint8_t> out
        = {'G', 'I', 'F', uint8_t(fields.version[0]), uint8_t(fields.version[1]), uint8_t(fields.version[2])};
    auto word = [&](int v) { AppendLe16(out, uint16_t(v)); };
    word(fields.width);
    word(fields.height);
    out.push_back(fields.globalEntries ? uint8_t(0xF0 | Exponent(fields.globalEntries)) : 0x70);
    out.push_back(0);
    out.push_back(0);
    for (int i = 0; i < fields.globalEntries; i++) {
        const Rgb c = GlobalColour(i);
        out.insert(out.end(), {c.r, c.g, c.b});
    }
    out.push_back(0x2C);
    word(0);
    word(0);
    word(fields.width);
    word(fields.height);
    uint8_t packed = fields.interlaced ? 0x40 : 0;
    if (fields.localEntries)
        packed |= uint8_t(0x80 | Exponent(fields.localEntries));
    out.push_back(packed);
    for (int i = 0; i < fields.localEntries; i++) {
        const Rgb c = LocalColour(i);
        out.insert(out.end(), {c.r, c.g, c.b});
    }
    out.push_back(uint8_t(fields.minCodeSize));
    AppendSubBlocks(out, fields.data);
    out.push_back(0x3B);
    return out;
}

struct Decoded {
    int result = 0;
    int width = -1;
    int height = -1;
    bool pixelsNull = false;
    std::vector<Rgb> rows;  // top image row first, as in the file

    Rgb At(int x, int y) const { return rows[size_t(y) * size_t(width) + size_t(x)]; }
};

// Decodes from a heap copy of exactly the file's size, so that a sanitizer sees
// any read past its end.
inline Decoded Decode(const std::vector<uint8_t>& file)
{
    std::unique_ptr<uint8_t[]> copy(new uint8_t[file.size()]);
    if (!file.empty())
        std::memcpy(copy.get(), file.data(), file.size());
    uint8_t unused = 0;
    uint8_t* pixels = &unused;  // must be replaced: by a buffer, or by null on failure
    int16_t width = -1, height = -1;
    Decoded d;
    d.result = DecodeGif(copy.get(), file.size(), &pixels, &width, &height);
    d.width = width;
    d.height = height;
    d.pixelsNull = pixels == nullptr;
    if (d.result == GifOk && pixels) {
        for (int y = height - 1; y >= 0; y--)
            for (int x = 0; x < width; x++) {
                const uint8_t* p = pixels + (size_t(y) * size_t(width) + size_t(x)) * 3;
                d.rows.push_back({p[0], p[1], p[2]});
            }
        std::free(pixels);
    }
    return d;
}

}  // namespace giftest
