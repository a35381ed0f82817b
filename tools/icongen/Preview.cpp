/*
 * Flattens an icon with per-entry opacity into one opaque indexed picture. The palette is built
 * first, one blended copy per background, and the pixel loop then picks the copy that belongs to
 * the panel it is in.
 */
#include "tools/icongen/Preview.h"

#include <algorithm>

namespace {

constexpr uint8_t Backgrounds[][3] = {{20, 20, 30}, {240, 240, 240}, {80, 110, 160}};

}  // namespace

GifPicture PreviewPicture(const IconImage& image, int scale)
{
    const GifPicture& icon = image.picture;
    const int entries = icon.indices.empty() ? 0 : *std::max_element(icon.indices.begin(), icon.indices.end()) + 1;
    GifPicture out;
    const int panel = icon.width * scale;
    out.width = panel * int(std::size(Backgrounds));
    out.height = icon.height * scale;
    for (const uint8_t* background : Backgrounds)
        for (int e = 0; e < entries; e++) {
            const int alpha = size_t(e) < image.alphas.size() ? image.alphas[size_t(e)] : 255;
            for (int c = 0; c < 3; c++)
                out.palette.push_back(uint8_t(
                    (icon.palette[size_t(e) * 3 + size_t(c)] * alpha + background[c] * (255 - alpha) + 127) / 255));
        }
    out.indices.reserve(size_t(out.width) * size_t(out.height));
    for (int y = 0; y < out.height; y++)
        for (int x = 0; x < out.width; x++) {
            const int index = icon.indices[size_t(y / scale) * size_t(icon.width) + size_t(x % panel / scale)];
            // Each panel's colours start entries further on: with 16 entries, icon index 3 becomes
            // 19 in the middle panel. The sum fits a byte only while entries is at most 85.
            out.indices.push_back(uint8_t(x / panel * entries + index));
        }
    return out;
}
