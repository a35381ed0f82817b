#include "tools/gifgen/Logo.h"

#include <cmath>

#include "tools/gifgen/LetterShapes.h"
#include "tools/gifgen/Quantise.h"
#include "tools/common/Random.h"
#include "tools/gifgen/Raster.h"

namespace {

constexpr float TitleTop = 20;
constexpr float TitleCap = 80;      // letter height in pixels
constexpr float TitleSpacing = 12;  // units between letters
constexpr float TitleSlant = 0.16f;
constexpr float Horizon = 126;  // y of the horizon line
constexpr float BylineCap = 12;
constexpr float BylineTop = 148;
constexpr float BylineSpacing = 30;
constexpr float Perspective = 60;       // a floor row's depth is Perspective / its pixels below the horizon
constexpr float RowLines = 0.5f;        // grid lines across the floor per unit of depth
constexpr float ColumnLines = 0.3f;     // grid lines along the floor per unit of width
constexpr float GridLineWidth = 0.05f;  // in grid spacings
constexpr int StarCount = 170;
constexpr uint32_t StarSeed = 0x51ED2701u;
constexpr int DitherStrength = 6;

float Square(float v)
{
    return v * v;
}

// Coverage of a pixel by lines of width lineWidth at every whole value of u,
// where u changes by step across the pixel: the box-filtered line, or the
// lines' average brightness once several fall into one pixel.
float LineCoverage(float u, float step, float lineWidth)
{
    if (step >= 1)
        return lineWidth;
    const float nearest = std::floor(u + 0.5f);
    const float lo = u - step * 0.5f, hi = u + step * 0.5f;
    const float bandLo = nearest - lineWidth * 0.5f, bandHi = nearest + lineWidth * 0.5f;
    const float overlap = (hi < bandHi ? hi : bandHi) - (lo > bandLo ? lo : bandLo);
    return overlap > 0 ? Clamp01(overlap / step) : 0;
}

void PaintSky(ColourMap& image)
{
    const std::vector<RampStop> sky = {
        {0.00f, {4, 3, 14}},
        {0.45f, {16, 8, 40}},
        {Horizon / LogoHeight, {58, 14, 70}},
        {Horizon / LogoHeight + 0.01f, {14, 4, 26}},
        {1.00f, {6, 2, 14}},
    };
    const float cx = LogoWidth * 0.5f;
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++) {
            Colour c = Ramp(sky, float(y) / LogoHeight);
            // soft glow behind the title, brightest just above the horizon
            const float q = Square((float(x) - cx) / 300) + Square((float(y) - 92) / 52);
            const float glow = 1 / Square(1 + 3 * q);
            c = Add(c, Scale(Colour{80, 22, 120}, glow * 0.8f));
            image.At(x, y) = c;
        }
}

void PaintStars(ColourMap& image)
{
    CRandom random(StarSeed);
    for (int i = 0; i < StarCount; i++) {
        const int x = int(random.Below(LogoWidth));
        const int y = int(random.Below(uint32_t(Horizon) - 4));
        const float brightness = 0.25f + float(random.Below(75)) / 100;
        const Colour tint = random.Below(4) == 0 ? Colour{255, 200, 230} : Colour{200, 220, 255};
        const bool big = random.Below(9) == 0;
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++) {
                const int px = x + dx, py = y + dy;
                if (px < 0 || py < 0 || px >= LogoWidth || py >= LogoHeight)
                    continue;
                const int ring = dx * dx + dy * dy;
                const float weight = ring == 0 ? 1 : (ring == 1 ? (big ? 0.45f : 0.12f) : (big ? 0.12f : 0));
                Colour& c = image.At(px, py);
                c = Mix(c, tint, Clamp01(brightness * weight));
            }
    }
}

// Lines of a floor that runs to the horizon; they fade into the distance.
void PaintGrid(ColourMap& image)
{
    const float cx = LogoWidth * 0.5f;
    const Colour line = {230, 50, 190};
    const Colour horizonLine = {255, 150, 230};
    for (int y = int(Horizon); y < image.height; y++) {
        const float below = float(y) + 0.5f - Horizon;
        const float depth = Perspective / below;
        const float depthStep = Perspective / Square(below);  // change of depth from this row to the next
        const float acrossStep = depth / Perspective;         // floor width covered by one pixel
        const float fade = Square(Clamp01(2.2f / depth));
        for (int x = 0; x < image.width; x++) {
            const float across = (float(x) + 0.5f - cx) * acrossStep;
            const float h = LineCoverage(depth * RowLines, depthStep * RowLines, GridLineWidth);
            const float v = LineCoverage(across * ColumnLines, acrossStep * ColumnLines, GridLineWidth);
            Colour& c = image.At(x, y);
            c = Mix(c, line, Clamp01(h + v) * fade);
        }
    }
    // the horizon itself: a bright line with a soft halo, fading to the sides
    for (int y = 0; y < image.height; y++) {
        const float d = float(y) + 0.5f - Horizon;
        const float halo = 1 / (1 + Square(d / 1.3f));
        for (int x = 0; x < image.width; x++) {
            const float side = 1 - Square((float(x) - cx) / (LogoWidth * 0.55f));
            Colour& c = image.At(x, y);
            c = Mix(c, horizonLine, Clamp01(halo * side));
        }
    }
}

void PaintTitle(ColourMap& image, const FloatMap& mask, float top, float cap)
{
    const FloatMap shadow = Blur(Shift(mask, 7, 8), 3);
    const FloatMap glow = Blur(Dilate(mask, 2), 7);
    const FloatMap rim = Dilate(mask, 4.5f);
    const FloatMap edge = Dilate(mask, 2.5f);
    const FloatMap bevel = Blur(mask, 1);

    const Colour rimColour = {120, 235, 255};
    const Colour edgeColour = {12, 6, 30};
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++) {
            Colour& c = image.At(x, y);
            c = Scale(c, 1 - 0.85f * shadow.At(x, y));
            c = Add(c, Scale(Colour{255, 40, 200}, 0.55f * glow.At(x, y)));
            c = Mix(c, rimColour, rim.At(x, y));
            c = Mix(c, edgeColour, edge.At(x, y));

            const float m = mask.At(x, y);
            if (m <= 0)
                continue;
            Colour fill = ChromeAt(Clamp01((float(y) + 0.5f - top) / cap));
            // light from the upper left: brighten edges that face it, darken the others
            const float slope
                = (bevel.Sample(x + 1, y) - bevel.Sample(x - 1, y)) + (bevel.Sample(x, y + 1) - bevel.Sample(x, y - 1));
            if (slope > 0)
                fill = Mix(fill, Colour{255, 255, 255}, Clamp01(slope * 0.9f));
            else
                fill = Scale(fill, 1 + Clamp01(-slope) * -0.55f);
            c = Mix(c, fill, m);
        }
}

// Four-pointed glints.
void PaintGlint(ColourMap& image, float cx, float cy, float length)
{
    const int reach = int(length) + 2;
    for (int y = int(cy) - reach; y <= int(cy) + reach; y++)
        for (int x = int(cx) - reach; x <= int(cx) + reach; x++) {
            if (x < 0 || y < 0 || x >= image.width || y >= image.height)
                continue;
            const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
            const float across = Clamp01(1 - std::fabs(dx) / length) / (1 + Square(dy / 0.8f));
            const float down = Clamp01(1 - std::fabs(dy) / length) / (1 + Square(dx / 0.8f));
            const float core = 1 / (1 + (dx * dx + dy * dy) / 3);
            const float light = Clamp01(across + down + core);
            Colour& c = image.At(x, y);
            c = Mix(c, Colour{255, 255, 255}, light);
        }
}

void PaintByline(ColourMap& image)
{
    const char* name = "VEXMOOR";
    const float width = WordWidth(name, BylineCap, BylineSpacing);
    const float left = (LogoWidth - width) * 0.5f;
    float unused = 0;
    const FloatMap mask
        = Rasterise(LayOutWord(name, left, BylineTop, BylineCap, BylineSpacing, 0.1f, unused), LogoWidth, LogoHeight);
    const FloatMap plate = Blur(Dilate(mask, 3), 3);
    const std::vector<RampStop> silver = {{0, {255, 255, 255}}, {0.5f, {170, 220, 255}}, {1, {120, 170, 230}}};
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++) {
            Colour& c = image.At(x, y);
            c = Scale(c, 1 - 0.9f * plate.At(x, y));
            c = Mix(c, Ramp(silver, (float(y) + 0.5f - BylineTop) / BylineCap), mask.At(x, y));
        }
    // thin rules to both sides of the name
    const float gap = 12;
    const float y0 = BylineTop + BylineCap * 0.5f;
    for (int x = 0; x < image.width; x++) {
        const float fx = float(x) + 0.5f;
        float reach = 0;
        if (fx < left - gap)
            reach = Clamp01((fx - (left - gap - 150)) / 150);
        else if (fx > left + width + gap)
            reach = Clamp01(((left + width + gap + 150) - fx) / 150);
        for (int y = int(y0) - 1; y <= int(y0) + 1; y++) {
            const float d = std::fabs(float(y) + 0.5f - y0);
            const float strength = reach * Clamp01(1.2f - d);
            Colour& c = image.At(x, y);
            c = Mix(c, Colour{150, 210, 255}, strength);
        }
    }
}

}  // namespace

Colour ChromeAt(float t)
{
    static const std::vector<RampStop> chrome = {
        {0.00f, {255, 255, 255}}, {0.10f, {225, 240, 255}}, {0.44f, {100, 150, 230}}, {0.52f, {40, 60, 150}},
        {0.53f, {60, 16, 50}},    {0.64f, {170, 50, 80}},   {0.86f, {255, 160, 70}},  {1.00f, {255, 240, 170}},
    };
    return Ramp(chrome, t);
}

GifPicture MakeLogo()
{
    ColourMap image(LogoWidth, LogoHeight);
    PaintSky(image);
    PaintStars(image);
    PaintGrid(image);

    const std::string title = "QUILLARION";
    const float width = WordWidth(title, TitleCap, TitleSpacing) + TitleSlant * TitleCap;  // the slant widens the word
    const float left = (LogoWidth - width) * 0.5f;
    float unused = 0;
    const FloatMap mask = Rasterise(LayOutWord(title, left, TitleTop, TitleCap, TitleSpacing, TitleSlant, unused),
                                    LogoWidth, LogoHeight);
    PaintTitle(image, mask, TitleTop, TitleCap);
    // glints on the top edge of the Q and on the stem of the N
    PaintGlint(image, left + (0.23f + TitleSlant) * TitleCap, TitleTop + 2, 16);
    PaintGlint(image, left + width - 0.30f * TitleCap, TitleTop + TitleCap * 0.55f, 11);
    PaintByline(image);

    return Quantise(image, DitherStrength);
}
