#include "tools/icongen/Icon.h"

#include <algorithm>

#include "base/ByteOrder.h"
#include "tools/gifgen/Logo.h"
#include "tools/gifgen/Quantise.h"
#include "tools/icongen/Png.h"

namespace {

// The square of the logo the icon shows: the "Q" with its rim and shadow.
constexpr int CutLeft = 6;
constexpr int CutTop = 12;
constexpr int CutSize = 104;
// The 256-pixel image is this one, each pixel drawn as a block.
constexpr int LargeSource = 64;
constexpr int LargeSize = 256;

// Colours per image: enough for the chrome's gradient at each size, few enough for PNG to pack.
int ColoursFor(int size)
{
    return size <= 32 ? 16 : 32;
}

// The cut, averaged down to size x size: every logo pixel counts by the share of it that
// each icon pixel covers.
ColourMap AreaAverage(const GifPicture& logo, int size)
{
    ColourMap out(size, size);
    const float scale = float(CutSize) / float(size);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            Colour sum{0, 0, 0};
            float weightSum = 0;
            const float x0 = float(x) * scale, x1 = float(x + 1) * scale;
            const float y0 = float(y) * scale, y1 = float(y + 1) * scale;
            for (int sy = int(y0); float(sy) < y1; sy++)
                for (int sx = int(x0); float(sx) < x1; sx++) {
                    const float wx = std::min(x1, float(sx + 1)) - std::max(x0, float(sx));
                    const float wy = std::min(y1, float(sy + 1)) - std::max(y0, float(sy));
                    const float weight = wx * wy;
                    const size_t i = size_t(CutTop + sy) * size_t(logo.width) + size_t(CutLeft + sx);
                    const uint8_t* rgb = &logo.palette[size_t(logo.indices[i]) * 3];
                    sum = Add(sum, Scale(Colour{float(rgb[0]), float(rgb[1]), float(rgb[2])}, weight));
                    weightSum += weight;
                }
            out.At(x, y) = Scale(sum, 1 / weightSum);
        }
    return out;
}

// Each pixel as a factor x factor block.
GifPicture Blocks(const GifPicture& small, int factor)
{
    GifPicture big;
    big.width = small.width * factor;
    big.height = small.height * factor;
    big.palette = small.palette;
    big.indices.resize(size_t(big.width) * size_t(big.height));
    for (int y = 0; y < big.height; y++)
        for (int x = 0; x < big.width; x++)
            big.indices[size_t(y) * size_t(big.width) + size_t(x)]
                = small.indices[size_t(y / factor) * size_t(small.width) + size_t(x / factor)];
    return big;
}

}  // namespace

std::vector<uint8_t> MakeIcon()
{
    const GifPicture logo = MakeLogo();
    std::vector<std::vector<uint8_t>> images;
    for (int size : IconSizes) {
        const int drawn = size == LargeSize ? LargeSource : size;
        const GifPicture picture = Quantise(AreaAverage(logo, drawn), 0, ColoursFor(drawn));
        images.push_back(EncodePng(size == drawn ? picture : Blocks(picture, size / drawn)));
    }

    // The icon directory: reserved, type 1 (icon), the count; then one entry per image.
    constexpr size_t DirectoryBytes = 6, EntryBytes = 16;
    std::vector<uint8_t> out;
    AppendLe16(out, 0);
    AppendLe16(out, 1);
    AppendLe16(out, uint16_t(images.size()));
    size_t offset = DirectoryBytes + EntryBytes * images.size();
    for (size_t i = 0; i < images.size(); i++) {
        const int size = IconSizes[i];
        out.push_back(uint8_t(size == LargeSize ? 0 : size));  // 0 stands for 256
        out.push_back(uint8_t(size == LargeSize ? 0 : size));
        out.push_back(0);     // colour count: 0 for images of more than 256 colours' depth
        out.push_back(0);     // reserved
        AppendLe16(out, 1);   // planes
        AppendLe16(out, 32);  // bits per pixel, as Windows lists PNG images
        AppendLe32(out, uint32_t(images[i].size()));
        AppendLe32(out, uint32_t(offset));
        offset += images[i].size();
    }
    for (const std::vector<uint8_t>& image : images)
        out.insert(out.end(), image.begin(), image.end());
    return out;
}
