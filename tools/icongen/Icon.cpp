#include "tools/icongen/Icon.h"

#include <algorithm>
#include <string>

#include "base/ByteOrder.h"
#include "tools/gifgen/Logo.h"
#include "tools/gifgen/Quantise.h"
#include "tools/icongen/Png.h"

namespace {

// The small images, set by hand: '.' transparent, '#' the dark outline that keeps the letter
// apart from any background, 'X' the letter, coloured by row in the chrome's bands.
const char* const Small16[] = {
    "..##########....", ".##XXXXXXXX##...", "##XXXXXXXXXX##..", "#XX########XX#..",
    "#XX#......#XX#..", "#XX#......#XX#..", "#XX#......#XX#..", "#XX#......#XX#..",
    "#XX#.###..#XX#..", "#XX#.#XX#.#XX#..", "#XX#.##XX##XX#..", "#XX####XXXXXX#..",
    "##XXXXXXXXXXX##.", ".##XXXXXXXXXXXX#", "..##########XXX#", "...........####.",
};
const char* const Small32[] = {
    "................................", ".......#################........", "......##XXXXXXXXXXXXXXX##.......",
    ".....##XXXXXXXXXXXXXXXXX##......", "....##XXXXXXXXXXXXXXXXXXX##.....", "...##XXXXXXXXXXXXXXXXXXXXX##....",
    "..##XXXXX#############XXXXX##...", "..#XXXXX##...........##XXXXX#...", "..#XXXX##.............##XXXX#...",
    "..#XXXX#...............#XXXX#...", "..#XXXX#...............#XXXX#...", "..#XXXX#...............#XXXX#...",
    "..#XXXX#...............#XXXX#...", "..#XXXX#...####........#XXXX#...", "..#XXXX#...#XX##.......#XXXX#...",
    "..#XXXX#...#XXX##......#XXXX#...", "..#XXXX#...#XXXX##.....#XXXX#...", "..#XXXX#...##XXXX##....#XXXX#...",
    "..#XXXX#....##XXXX##...#XXXX#...", "..#XXXX#.....##XXXX##..#XXXX#...", "..#XXXX##.....##XXXX####XXXX#...",
    "..#XXXXX##.....##XXXX##XXXXX#...", "..##XXXXX#########XXXXXXXXX##...", "...##XXXXXXXXXXXXXXXXXXXXX##....",
    "....##XXXXXXXXXXXXXXXXXXX##.....", ".....##XXXXXXXXXXXXXXXXXX##.....", "......##XXXXXXXXXXXXXXXXXX##....",
    ".......################XXXX##...", "......................##XXXX##..", ".......................##XXXX#..",
    "........................######..", "................................",
};

const Colour Outline = {12, 6, 30};  // the logo's dark edge around its letters

// The chrome in five flat bands, from the top of the letter: sky, blue, the glow under the
// horizon, the warm ground, its light rim. Flat, so that each row of a small image is one
// colour and every band stays a whole row or more.
struct Band {
    float from;
    Colour colour;
};
const Band SmallBands[] = {{0.0f, {240, 248, 255}},
                           {0.3f, {140, 185, 245}},
                           {0.5f, {235, 90, 130}},
                           {0.75f, {255, 170, 80}},
                           {1.0f, {255, 235, 160}}};

void PutColour(GifPicture& picture, Colour c)
{
    for (float v : {c.r, c.g, c.b})
        picture.palette.push_back(uint8_t(std::clamp(int(v + 0.5f), 0, 255)));
}

// A hand-set image: palette entry 0 transparent, 1 the outline, then the bands.
IconImage FromTable(const char* const* rows, int size)
{
    int top = size, bottom = 0;
    for (int y = 0; y < size; y++)
        if (std::string(rows[y]).find('X') != std::string::npos) {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    IconImage image;
    image.picture.width = image.picture.height = size;
    PutColour(image.picture, {0, 0, 0});
    PutColour(image.picture, Outline);
    for (const Band& band : SmallBands)
        PutColour(image.picture, band.colour);
    image.alphas = {0};
    const int bandCount = int(std::size(SmallBands));
    for (int y = 0; y < size; y++) {
        const float t = bottom > top ? float(y - top) / float(bottom - top) : 0;
        int band = 0;
        while (band + 1 < bandCount && t >= SmallBands[band + 1].from)
            band++;
        for (int x = 0; x < size; x++) {
            const char c = rows[y][x];
            image.picture.indices.push_back(uint8_t(c == '.' ? 0 : c == '#' ? 1 : 2 + band));
        }
    }
    return image;
}

// The drawn image: the logo's "Q" in its chrome with its dark edge, centred, the edge's soft
// outer side as partly transparent outline. The letter is the logo's chamfered ring with a
// lighter stroke and a longer tail, so that its counter and tail stay open at 48 pixels. In
// units of the capital's height, 100, y down.
constexpr float LetterWidth = 84;
constexpr float Stroke = 16;
constexpr float Chamfer = 24;
constexpr float InnerChamfer = Chamfer - Stroke * 0.5857864f;  // keeps the 45-degree edges Stroke apart
constexpr float TailWidth = 20;                                // across, at one height
constexpr Point TailFrom = {36, 52}, TailTo = {LetterWidth + 14, 112};
constexpr float EdgeWidth = 1.5f / 48;  // the dark edge, in image widths: 1.5 pixels at 48
constexpr int AlphaSteps = 4;           // opacities of the soft edge: 1/4, 2/4, 3/4, then opaque

std::vector<Contour> Letter()
{
    const float w = LetterWidth, c = Chamfer, i = InnerChamfer, a = Stroke, d = LetterWidth - Stroke, e = 100 - Stroke;
    return {
        Contour{{{c, 0}, {w - c, 0}, {w, c}, {w, 100 - c}, {w - c, 100}, {c, 100}, {0, 100 - c}, {0, c}}, false},
        Contour{{{a + i, a}, {d - i, a}, {d, a + i}, {d, e - i}, {d - i, e}, {a + i, e}, {a, e - i}, {a, a + i}}, true},
        Contour{{TailFrom, {TailFrom.x + TailWidth, TailFrom.y}, TailTo, {TailTo.x - TailWidth, TailTo.y}}, false},
    };
}

IconImage Drawn(int size, int colours)
{
    std::vector<Contour> letter = Letter();
    // The letter's extent in its units, its tail included.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const Contour& contour : letter)
        for (const Point& p : contour.points) {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
    const float edgeWidth = EdgeWidth * float(size);
    const float room = float(size) - 2 * (edgeWidth + 1);
    const float scale = room / std::max(x1 - x0, y1 - y0);
    const float left = (float(size) - (x1 - x0) * scale) / 2, top = (float(size) - (y1 - y0) * scale) / 2;
    for (Contour& contour : letter)
        for (Point& p : contour.points)
            p = {left + (p.x - x0) * scale, top + (p.y - y0) * scale};
    const FloatMap mask = Rasterise(letter, size, size);
    const FloatMap edge = Dilate(mask, edgeWidth);
    const float cap = 100 * scale;  // the capital's height: the tail hangs below it

    // Opaque pixels go to the quantiser; the rest take the outline's colour at their opacity.
    ColourMap colour(size, size);
    std::vector<int> steps(size_t(size) * size_t(size));
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            const float fill = mask.At(x, y);
            const Colour chrome = ChromeAt(Clamp01((float(y) + 0.5f - top) / cap));
            colour.At(x, y) = Mix(Outline, chrome, fill);
            steps[size_t(y) * size_t(size) + size_t(x)] = int(edge.At(x, y) * AlphaSteps + 0.5f);
        }
    for (size_t i = 0; i < steps.size(); i++)
        if (steps[i] < AlphaSteps)
            colour.pixels[i] = Outline;
    const GifPicture opaque = Quantise(colour, 0, colours - AlphaSteps);

    IconImage image;
    image.picture.width = image.picture.height = size;
    PutColour(image.picture, {0, 0, 0});
    image.alphas.push_back(0);
    for (int step = 1; step < AlphaSteps; step++) {
        PutColour(image.picture, Outline);
        image.alphas.push_back(uint8_t(255 * step / AlphaSteps));
    }
    image.picture.palette.insert(image.picture.palette.end(), opaque.palette.begin(), opaque.palette.end());
    for (size_t i = 0; i < steps.size(); i++)
        image.picture.indices.push_back(uint8_t(steps[i] < AlphaSteps ? steps[i] : AlphaSteps + opaque.indices[i]));
    return image;
}

// Each pixel as a factor x factor block.
IconImage Blocks(const IconImage& small, int factor)
{
    IconImage big = small;
    GifPicture& picture = big.picture;
    picture.width = small.picture.width * factor;
    picture.height = small.picture.height * factor;
    picture.indices.resize(size_t(picture.width) * size_t(picture.height));
    for (int y = 0; y < picture.height; y++)
        for (int x = 0; x < picture.width; x++)
            picture.indices[size_t(y) * size_t(picture.width) + size_t(x)]
                = small.picture.indices[size_t(y / factor) * size_t(small.picture.width) + size_t(x / factor)];
    return big;
}

}  // namespace

std::vector<IconImage> MakeIconImages()
{
    return {FromTable(Small16, 16), FromTable(Small32, 32), Drawn(48, 16), Blocks(Drawn(128, 32), 2)};
}

std::vector<uint8_t> MakeIcon()
{
    std::vector<std::vector<uint8_t>> images;
    for (const IconImage& image : MakeIconImages())
        images.push_back(EncodePng(image.picture, image.alphas));

    // The icon directory: reserved, type 1 (icon), the count; then one entry per image.
    constexpr size_t DirectoryBytes = 6, EntryBytes = 16;
    std::vector<uint8_t> out;
    AppendLe16(out, 0);
    AppendLe16(out, 1);
    AppendLe16(out, uint16_t(images.size()));
    size_t offset = DirectoryBytes + EntryBytes * images.size();
    for (size_t i = 0; i < images.size(); i++) {
        const int size = IconSizes[i];
        out.push_back(uint8_t(size == 256 ? 0 : size));  // 0 stands for 256
        out.push_back(uint8_t(size == 256 ? 0 : size));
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
