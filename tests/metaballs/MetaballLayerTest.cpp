// The metaball layer drawn offscreen: a lit object in the middle band, centred, coloured by
// the per-vertex formula, with the enable bits left as they were.
#include <gtest/gtest.h>
#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include "metaballs/BlobField.h"
#include "tests/support/TestIntro.h"

namespace {

// The band the frame gives the layer: rows BandTop..549 from the top of the client.
constexpr int BandBottom = ClientHeight - BandBottomMargin - 1;
constexpr int BandHeight = ClientHeight - BandTop - BandBottomMargin;

class MetaballLayerTest : public ::testing::Test {
protected:
    void SetUp() override { MoveBlobs(0.0f); }
    void TearDown() override { MoveBlobs(0.0f); }

    // The layer alone, in the band viewport and projection the frame sets up for it, at the
    // elapsed time of the last rendered frame.
    RgbImage DrawLayerAlone()
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        glViewport(0, BandBottomMargin, ClientWidth, BandHeight);
        t.intro->SetPerspective(float(ClientWidth) / float(BandHeight));
        t.intro->DrawMetaballs();
        return ReadBackBuffer(ClientWidth, ClientHeight);
    }

    TestIntro t;
};

struct Box {
    int left = 800, right = -1, top = 600, bottom = -1, pixels = 0;
};

Box LitPixels(const RgbImage& image)
{
    Box box;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (!image.IsBlack(x, y)) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
                ++box.pixels;
            }
    return box;
}

// Lit, a vertex colour (d + 0.2, d, 0.2) becomes colour * (0.2 global ambient + light 1's
// ambient + its diffuse * N.L): red and green share one factor, so red - green =
// 0.2 * (0.5 + 0.6 N.L) and blue = 0.2 * (0.7 + 0.6 N.L), whatever d is. Every pixel of the
// object therefore has red - green = blue - 0.04, with blue from 0.14 (edge-on) to 0.26.
void ExpectLitVertexColours(const RgbImage& image)
{
    int checked = 0;
    for (int y = BandTop; y <= BandBottom; ++y)
        for (int x = 0; x < image.width; ++x) {
            if (image.IsBlack(x, y))
                continue;
            const uint8_t* p = image.At(x, y);
            const int redMinusGreen = p[0] - p[1];
            ASSERT_NEAR(redMinusGreen, p[2] - 0.04 * 255, 3) << x << "," << y;
            ASSERT_GE(p[2], 0.14 * 255 - 2) << x << "," << y;
            ASSERT_LE(p[2], 0.26 * 255 + 2) << x << "," << y;
            ++checked;
        }
    EXPECT_GT(checked, 1000);
}

TEST_F(MetaballLayerTest, FirstFrameShowsTheMergedBlobHeadOnInTheMiddleOfTheBand)
{
    t.RenderAt(0);
    const RgbImage image = DrawLayerAlone();
    const Box box = LitPixels(image);
    ASSERT_GT(box.pixels, 0);
    EXPECT_GE(box.top, BandTop);
    EXPECT_LE(box.bottom, BandBottom);
    // Centred on the band's middle (x 400, y 384.5); unturned, the rounded cube's front face
    // (z = 0.2388, 1.26 units from the eye) spans about 150 pixels.
    EXPECT_NEAR((box.left + box.right) / 2.0, 399.5, 1.5);
    EXPECT_NEAR((box.top + box.bottom) / 2.0, 384.5, 1.5);
    EXPECT_NEAR(box.right - box.left, 150, 10);
    EXPECT_NEAR(box.bottom - box.top, 150, 10);

    // The middle of the front face: d = 0.2388^2 = 0.057 and N.L = 1, so the colour is
    // (0.257, 0.057, 0.2) * (1.1, 1.1, 1.3).
    const uint8_t* centre = image.At(400, 384);
    EXPECT_NEAR(centre[0], 0.257 * 1.1 * 255, 5);
    EXPECT_NEAR(centre[1], 0.057 * 1.1 * 255, 5);
    EXPECT_NEAR(centre[2], 0.2 * 1.3 * 255, 2);
    ExpectLitVertexColours(image);
}

TEST_F(MetaballLayerTest, TurnedAndMovedObjectStaysInTheBandWithTheSameColouring)
{
    for (uint32_t elapsed : {1000u, 3600u, 5000u, 20000u}) {
        t.RenderAt(elapsed);
        const RgbImage image = DrawLayerAlone();
        const Box box = LitPixels(image);
        ASSERT_GT(box.pixels, 1000) << elapsed;
        EXPECT_GE(box.top, BandTop) << elapsed;
        EXPECT_LE(box.bottom, BandBottom) << elapsed;
        ExpectLitVertexColours(image);
    }
}

TEST_F(MetaballLayerTest, EnableBitsAreTheSameAfterTheLayer)
{
    const GLenum watched[] = {GL_LIGHTING, GL_TEXTURE_2D, GL_BLEND, GL_DEPTH_TEST, GL_LIGHT1, GL_COLOR_MATERIAL};
    t.RenderAt(0);
    for (bool textureAndBlend : {false, true}) {
        if (textureAndBlend) {
            glEnable(GL_TEXTURE_2D);
            glEnable(GL_BLEND);
        }
        GLboolean before[std::size(watched)];
        for (size_t w = 0; w < std::size(watched); ++w)
            before[w] = glIsEnabled(watched[w]);
        DrawLayerAlone();
        for (size_t w = 0; w < std::size(watched); ++w)
            EXPECT_EQ(glIsEnabled(watched[w]), before[w]) << "enable bit 0x" << std::hex << watched[w];
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

}  // namespace
