// The logo quad: where it lies on the client and which way up the image stands.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <vector>
#include "assets/Assets.h"
#include "image/GifDecoder.h"
#include "tests/support/LayerTestSupport.h"

namespace {

constexpr int LogoRight = 799;   // the quad ends one unit short of the right edge
constexpr int LogoBottom = 219;  // ... and just above the band

// Mean brightness of each row of an RGB picture stored with the given row order.
std::vector<double> RowBrightness(const uint8_t* rgb, int width, int height, int columns, bool bottomFirst)
{
    std::vector<double> rows(height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rgb + static_cast<size_t>(bottomFirst ? height - 1 - y : y) * width * 3;
        double sum = 0;
        for (int x = 0; x < columns * 3; ++x)
            sum += row[x];
        rows[y] = sum / (columns * 3);
    }
    return rows;
}

}  // namespace

TEST(LogoLayer, QuadStretchesTheTextureOverTheTopRows)
{
    TestIntro t;
    t.RenderAt(0);
    const std::vector<CapturedPrimitive> quad = CaptureGeometry([&] { t.intro->DrawLogo(); });
    ASSERT_FALSE(quad.empty());
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const CapturedPrimitive& p : quad) {
        minX = std::min(minX, p.MinX());
        maxX = std::max(maxX, p.MaxX());
        minY = std::min(minY, p.MinY());
        maxY = std::max(maxY, p.MaxY());
        for (const CapturedVertex& v : p.vertices) {
            // Left edge s = 0, right edge s = 1; the top of the screen shows t = 1, the image's top row.
            EXPECT_FLOAT_EQ(v.s, v.x / LogoRight);
            EXPECT_FLOAT_EQ(v.t, 1.0f - v.y / LogoBottom);
            EXPECT_EQ(v.r, 1.0f);
            EXPECT_EQ(v.a, 1.0f);
        }
    }
    EXPECT_EQ(minX, 0.0f);
    EXPECT_EQ(maxX, LogoRight);
    EXPECT_EQ(minY, 0.0f);
    EXPECT_EQ(maxY, LogoBottom);
}

TEST(LogoLayer, ImageStandsUprightAndStopsAboveTheBand)
{
    TestIntro t;
    t.RenderAt(0);
    Begin2D(*t.intro, false);
    t.intro->DrawLogo();
    const RgbImage screen = ReadBackBuffer(ClientWidth, ClientHeight);

    EXPECT_EQ(LitPixels(screen, LogoBottom, ClientHeight - 1), 0) << "nothing on or below row 219";
    for (int y = 0; y < ClientHeight; ++y)
        ASSERT_TRUE(screen.IsBlack(ClientWidth - 1, y)) << "the last column stays free, row " << y;

    // Row by row, the picture follows the decoded image from its top row down.
    uint8_t* pixels = nullptr;
    int16_t width = 0, height = 0;
    ASSERT_EQ(DecodeGif(LogoImage().data, LogoImage().size, &pixels, &width, &height), GifOk);
    const std::vector<double> image = RowBrightness(pixels, width, height, width, true);
    std::free(pixels);
    const std::vector<double> shown = RowBrightness(screen.rgb.data(), ClientWidth, LogoBottom, LogoRight, false);
    double upright = 0, flipped = 0;
    for (int y = 0; y < LogoBottom; ++y) {
        const int row = static_cast<int>((y + 0.5) * height / LogoBottom);
        upright += std::abs(shown[y] - image[row]);
        flipped += std::abs(shown[y] - image[height - 1 - row]);
    }
    upright /= LogoBottom;
    flipped /= LogoBottom;
    EXPECT_LT(upright, 6.0) << "mean brightness difference per row";
    EXPECT_GT(flipped, 3 * upright);
}
