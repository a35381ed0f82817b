// The Windows exe's icon as a reader sees it: an icon directory of four PNG images, 16, 32, 48
// and 256 pixels, each decoded here on its own (zlib for the pixels) and held to what makes
// the letter readable: it stands on transparency, centred, ringed by a dark outline on every
// side that meets the transparency, with its counter open.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "tools/icongen/Icon.h"
#include "tools/icongen/Png.h"
#include "tools/icongen/Preview.h"

namespace {

struct Rgba {
    uint8_t r, g, b, a;
};

struct Image {
    int width = 0, height = 0;
    std::vector<Rgba> pixels;
    const Rgba& At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

uint32_t Read32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A palette PNG of 4 or 8 bits per pixel, unfiltered, as the icon's are; an empty image for
// anything else or a chunk whose CRC is wrong.
Image DecodePalettePng(const std::vector<uint8_t>& png)
{
    static const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 8 || !std::equal(Signature, Signature + 8, png.begin()))
        return {};
    int width = 0, height = 0, bits = 0;
    std::vector<uint8_t> palette, alphas, data;
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = Read32(&png[at]);
        if (length > png.size() - at - 12)
            return {};
        const std::string type(png.begin() + long(at) + 4, png.begin() + long(at) + 8);
        const uint8_t* body = &png[at + 8];
        if (crc32(0, &png[at + 4], uInt(length + 4)) != Read32(body + length))
            return {};
        if (type == "IHDR") {
            width = int(Read32(body));
            height = int(Read32(body + 4));
            bits = body[8];
            if (body[9] != 3 || body[12] != 0)  // indexed colour, not interlaced
                return {};
        } else if (type == "PLTE")
            palette.assign(body, body + length);
        else if (type == "tRNS")
            alphas.assign(body, body + length);
        else if (type == "IDAT")
            data.insert(data.end(), body, body + length);
        at += 12 + length;
    }
    if (bits != 4 && bits != 8)
        return {};
    const size_t rowBytes = (size_t(width) * size_t(bits) + 7) / 8;
    std::vector<uint8_t> raw((rowBytes + 1) * size_t(height));
    // One zlib stream, the whole of the image data: nothing left over after it.
    uLongf rawSize = uLongf(raw.size());
    uLong used = uLong(data.size());
    if (uncompress2(raw.data(), &rawSize, data.data(), &used) != Z_OK || rawSize != raw.size() || used != data.size())
        return {};
    Image image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; y++) {
        const uint8_t* row = &raw[size_t(y) * (rowBytes + 1)];
        if (row[0] != 0)
            return {};
        for (int x = 0; x < width; x++) {
            const size_t index = bits == 8 ? row[1 + x] : (row[1 + x / 2] >> (x % 2 ? 0 : 4)) & 15;
            if (3 * index + 2 >= palette.size())
                return {};
            const uint8_t alpha = index < alphas.size() ? alphas[index] : 255;
            image.pixels.push_back({palette[3 * index], palette[3 * index + 1], palette[3 * index + 2], alpha});
        }
    }
    return image;
}

// The icon's images as its directory lists them, in its order; empty when an entry points
// outside the file or its image is no PNG of the size the entry gives.
std::vector<Image> IconImages(const std::vector<uint8_t>& ico)
{
    if (ico.size() < 6 || ReadLe16(&ico[0]) != 0 || ReadLe16(&ico[2]) != 1)
        return {};
    std::vector<Image> images;
    const int count = ReadLe16(&ico[4]);
    for (int i = 0; i < count; i++) {
        const size_t entry = 6 + 16 * size_t(i);
        if (entry + 16 > ico.size())
            return {};
        const int width = ico[entry] ? ico[entry] : 256, height = ico[entry + 1] ? ico[entry + 1] : 256;
        const size_t bytes = ReadLe32(&ico[entry + 8]), offset = ReadLe32(&ico[entry + 12]);
        if (offset > ico.size() || bytes > ico.size() - offset)
            return {};
        const Image image = DecodePalettePng({ico.begin() + long(offset), ico.begin() + long(offset + bytes)});
        if (image.width != width || image.height != height)
            return {};
        images.push_back(image);
    }
    return images;
}

// The icon's images, made once for all the cases (Zopfli takes seconds).
const std::vector<Image>& Images()
{
    static const std::vector<Image> images = IconImages(MakeIcon());
    return images;
}

bool Transparent(const Image& image, int x, int y)
{
    return x < 0 || y < 0 || x >= image.width || y >= image.height || image.At(x, y).a == 0;
}

TEST(Icon, HoldsEachSizeAsAPaletteImage)
{
    const std::vector<Image>& images = Images();
    ASSERT_EQ(images.size(), std::size(IconSizes));
    for (size_t i = 0; i < images.size(); i++)
        EXPECT_EQ(images[i].width, IconSizes[i]);
}

// Centred on transparency: the letter's box (every pixel not wholly transparent) lies within
// a pixel of the image's middle, and the letter covers a fair share of it without filling it.
TEST(Icon, LetterIsCentredOnTransparency)
{
    for (const Image& image : Images()) {
        const int size = image.width;
        int left = size, right = -1, top = size, bottom = -1, covered = 0;
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++)
                if (!Transparent(image, x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    covered++;
                }
        const int unit = size / 32 + 1;  // a pixel, two at 256 (drawn in 2 x 2 blocks)
        EXPECT_LE(std::abs(left + right + 1 - size), unit) << size << " px: columns " << left << " to " << right;
        EXPECT_LE(std::abs(top + bottom + 1 - size), unit) << size << " px: rows " << top << " to " << bottom;
        EXPECT_GT(covered, size * size / 4) << size << " px";
        EXPECT_LT(covered, size * size * 3 / 4) << size << " px";
    }
}

// Readable on any background: every pixel that meets the transparency is dark (the outline),
// whatever lies behind the icon; and inside, the letter's light colours.
TEST(Icon, LetterIsOutlinedInDark)
{
    for (const Image& image : Images()) {
        int light = 0;
        for (int y = 0; y < image.height; y++)
            for (int x = 0; x < image.width; x++) {
                if (Transparent(image, x, y))
                    continue;
                const Rgba& p = image.At(x, y);
                const int luma = (p.r * 3 + p.g * 6 + p.b) / 10;
                light += luma > 160;
                const bool meetsTransparency = Transparent(image, x - 1, y) || Transparent(image, x + 1, y)
                                               || Transparent(image, x, y - 1) || Transparent(image, x, y + 1);
                EXPECT_TRUE(!meetsTransparency || luma < 60)
                    << image.width << " px: (" << x << ", " << y << ") meets the transparency, luma " << luma;
            }
        EXPECT_GT(light, image.width * image.width / 16) << image.width << " px";
    }
}

// The counter stays open: transparency the letter encloses, which a flood from the border
// does not reach (an O or a Q, not a blob).
TEST(Icon, CounterIsOpen)
{
    for (const Image& image : Images()) {
        const int size = image.width;
        std::vector<bool> reached(size_t(size) * size_t(size), false);
        std::vector<std::pair<int, int>> todo;
        for (int i = 0; i < size; i++)
            for (const auto& p : {std::pair{i, 0}, {i, size - 1}, {0, i}, {size - 1, i}})
                todo.push_back(p);
        while (!todo.empty()) {
            const auto [x, y] = todo.back();
            todo.pop_back();
            if (Transparent(image, x, y) && x >= 0 && y >= 0 && x < size && y < size
                && !reached[size_t(y) * size_t(size) + size_t(x)]) {
                reached[size_t(y) * size_t(size) + size_t(x)] = true;
                todo.insert(todo.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
            }
        }
        int enclosed = 0;
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++)
                enclosed += Transparent(image, x, y) && !reached[size_t(y) * size_t(size) + size_t(x)];
        EXPECT_GT(enclosed, size * size / 16) << size << " px";
    }
}

// The preview shows each pixel as a block over each background: a transparent pixel as the
// background, an opaque one as itself in every panel.
TEST(Icon, PreviewMagnifiesOverEachBackground)
{
    const IconImage icon = MakeIconImages()[0];
    const Image image = DecodePalettePng(EncodePng(icon.picture, icon.alphas));
    const Image preview = DecodePalettePng(EncodePng(PreviewPicture(icon, 3), {}, PngPacking::Quick));
    ASSERT_EQ(preview.width, 16 * 3 * 3);
    ASSERT_EQ(preview.height, 16 * 3);
    const Rgba corner[3] = {preview.At(0, 0), preview.At(48, 0), preview.At(96, 0)};
    EXPECT_TRUE(corner[0].r < 64 && corner[1].r > 192 && corner[2].b > corner[2].r) << "dark, light, blue";
    for (int y = 0; y < preview.height; y++)
        for (int x = 0; x < preview.width; x++) {
            const Rgba& p = preview.At(x, y);
            const Rgba& source = image.At(x % 48 / 3, y / 3);
            const Rgba& background = corner[x / 48];
            const Rgba want = source.a == 0 ? background : source.a == 255 ? source : p;
            ASSERT_TRUE(p.r == want.r && p.g == want.g && p.b == want.b) << "(" << x << ", " << y << ")";
        }
}

}  // namespace
