/*
 * Turns a float picture into a palette and one index per pixel. Pixels are rounded to bytes and
 * counted in a coarse histogram, the list of occupied cells is cut into boxes, each box is
 * averaged to a palette entry, and a last pass matches the dithered pixels to those entries. A box
 * is just an index range into the shared bin list, so the ranges must stay disjoint, and sorting
 * inside one must leave the others alone.
 */
#include "tools/gifgen/Quantise.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

constexpr int PaletteSize = 256;
constexpr int BinBits = 5;  // histogram resolution per channel
constexpr int BinShift = 8 - BinBits;

// Holds 0 to 15 once each, spread so that neighbouring pixels get very different thresholds.
constexpr int Bayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

using Rgb = std::array<int, 3>;

struct Bin {
    Rgb key;  // histogram cell, 0..2^BinBits-1 per channel
    uint64_t count;
    // Full 8-bit sums, so that a palette entry is a true average and not limited to the 5-bit
    // steps of the key.
    std::array<uint64_t, 3> sum;  // of the 8-bit colours that fell into it
};

struct Box {
    size_t first;  // range in the bin list
    size_t last;   // one past
};

// The limits are tested before the conversion because a float outside the range of int has no
// defined result. Adding a half rounds to nearest: 127.5 becomes 128.
int ToByte(float v)
{
    if (v <= 0)
        return 0;
    if (v >= 255)
        return 255;
    return int(v + 0.5f);
}

uint64_t Population(const std::vector<Bin>& bins, const Box& box)
{
    uint64_t n = 0;
    for (size_t i = box.first; i < box.last; i++)
        n += bins[i].count;
    return n;
}

// Longest side of the box, and along which channel.
int LongestAxis(const std::vector<Bin>& bins, const Box& box, int& range)
{
    // Keys stop at 31, so the first bin replaces these starting values.
    Rgb lo = {255, 255, 255};
    Rgb hi = {0, 0, 0};
    for (size_t i = box.first; i < box.last; i++)
        for (int c = 0; c < 3; c++) {
            lo[size_t(c)] = std::min(lo[size_t(c)], bins[i].key[size_t(c)]);
            hi[size_t(c)] = std::max(hi[size_t(c)], bins[i].key[size_t(c)]);
        }
    int axis = 0;
    // Starting at -1 lets red win even when the extent is 0. The strict comparison below settles
    // ties for the earlier channel.
    range = -1;
    for (int c = 0; c < 3; c++)
        if (hi[size_t(c)] - lo[size_t(c)] > range) {
            range = hi[size_t(c)] - lo[size_t(c)];
            axis = c;
        }
    return axis;
}

}  // namespace

GifPicture Quantise(const ColourMap& image, int ditherStrength, int colours)
{
    const size_t count = image.pixels.size();
    std::vector<Rgb> bytes(count);
    for (size_t i = 0; i < count; i++)
        bytes[i] = {ToByte(image.pixels[i].r), ToByte(image.pixels[i].g), ToByte(image.pixels[i].b)};

    // Histogram of the occupied cells.
    constexpr int Cells = 1 << (3 * BinBits);
    std::vector<Bin> table(Cells, Bin{{0, 0, 0}, 0, {0, 0, 0}});
    for (const Rgb& p : bytes) {
        // Five bits each of red, green and blue: (255, 128, 7) gives 31 << 10 | 16 << 5 | 0 =
        // 32256.
        const int cell = (p[0] >> BinShift) << (2 * BinBits) | (p[1] >> BinShift) << BinBits | (p[2] >> BinShift);
        Bin& b = table[size_t(cell)];
        b.key = {p[0] >> BinShift, p[1] >> BinShift, p[2] >> BinShift};
        b.count++;
        for (size_t c = 0; c < 3; c++)
            b.sum[c] += uint64_t(p[c]);
    }
    std::vector<Bin> bins;
    for (const Bin& b : table)
        if (b.count > 0)
            bins.push_back(b);

    // Split the box with the largest population times extent until the palette is full.
    std::vector<Box> boxes = {{0, bins.size()}};
    // Each round adds exactly one box. The first exists before the loop, so a colours value below
    // 1 still leaves one entry.
    while (int(boxes.size()) < std::min(colours, PaletteSize)) {
        size_t chosen = boxes.size();
        uint64_t bestScore = 0;
        for (size_t i = 0; i < boxes.size(); i++) {
            // A single cell cannot be divided.
            if (boxes[i].last - boxes[i].first < 2)
                continue;
            int range = 0;
            LongestAxis(bins, boxes[i], range);
            // Weighs pixels against spread: 100 pixels over a range of 3 score 400, but 30 pixels
            // over a range of 15 score 480 and are split first.
            const uint64_t score = Population(bins, boxes[i]) * uint64_t(range + 1);
            if (score > bestScore) {
                bestScore = score;
                chosen = i;
            }
        }
        // Each box is down to one cell, so the picture gets fewer colours than asked for.
        if (chosen == boxes.size())
            break;
        Box box = boxes[chosen];
        int range = 0;
        const size_t axis = size_t(LongestAxis(bins, box, range));
        // Each cell occurs once in the list, so falling back to the whole key leaves no ties, and
        // the order does not depend on how std::sort treats equal elements.
        std::sort(bins.begin() + long(box.first), bins.begin() + long(box.last), [axis](const Bin& a, const Bin& b) {
            if (a.key[axis] != b.key[axis])
                return a.key[axis] < b.key[axis];
            return a.key < b.key;
        });
        // split where half the population lies on each side
        const uint64_t half = Population(bins, box) / 2;
        uint64_t running = 0;
        size_t split = box.first + 1;
        // Stops before the last bin, so both parts keep at least one. With counts 1, 1, 6 half is
        // 4, which is not reached; the split then falls before the 6.
        for (size_t i = box.first; i + 1 < box.last; i++) {
            running += bins[i].count;
            split = i + 1;
            if (running >= half)
                break;
        }
        // The lower part keeps its parent's place and the upper goes to the end. This order
        // becomes the order of the palette.
        boxes[chosen] = {box.first, split};
        boxes.push_back({split, box.last});
    }

    GifPicture picture;
    picture.width = image.width;
    picture.height = image.height;
    std::vector<Rgb> palette;
    for (const Box& box : boxes) {
        std::array<uint64_t, 3> sum = {0, 0, 0};
        const uint64_t n = Population(bins, box);
        for (size_t i = box.first; i < box.last; i++)
            for (size_t c = 0; c < 3; c++)
                sum[c] += bins[i].sum[c];
        // Adding n / 2 rounds the average to nearest: a sum of 11 over 2 pixels gives 6.
        palette.push_back({int((sum[0] + n / 2) / n), int((sum[1] + n / 2) / n), int((sum[2] + n / 2) / n)});
    }
    // Taken before the padding, so indices stay below the number of colours asked for. The icon's
    // drawing code relies on this when it adds its own entries in front.
    const int used = int(palette.size());  // the padding is never chosen
    while (palette.size() < PaletteSize)
        palette.push_back({0, 0, 0});
    for (const Rgb& p : palette)
        for (int c : p)
            picture.palette.push_back(uint8_t(c));

    picture.indices.resize(count);
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++) {
            const size_t i = size_t(y) * size_t(image.width) + size_t(x);
            // The thresholds become odd numbers from -15 to 15, balanced around 0. Strength 32
            // uses them as they are; 16 gives -7 to 7, as the division drops the fraction.
            const int offset = (Bayer4[y & 3][x & 3] * 2 - 15) * ditherStrength / 32;
            // A copy, moved equally in all channels. It may leave 0..255, which does no harm
            // because it is only used to measure distance.
            Rgb p = bytes[i];
            for (int& c : p)
                c += offset;
            int best = 0;
            int bestDistance = 1 << 30;
            for (int k = 0; k < used; k++) {
                const int dr = p[0] - palette[size_t(k)][0];
                const int dg = p[1] - palette[size_t(k)][1];
                const int db = p[2] - palette[size_t(k)][2];
                // Green differences count most and blue least. Undithered, the largest value is 7
                // * 255 * 255 = 455175, far below the starting distance. On a tie the lower index
                // stays.
                const int d = 2 * dr * dr + 4 * dg * dg + db * db;
                if (d < bestDistance) {
                    bestDistance = d;
                    best = k;
                }
            }
            picture.indices[i] = uint8_t(best);
        }
    return picture;
}
