// The image scaler against GLU's gluScaleImage, which it stands in for: the same texels for
// the intro's own scales and for enlarging, shrinking, mixed and exactly halving ones, with
// every kernel set the processor runs (so the plain set and the fast one agree byte for byte).
#include <gtest/gtest.h>
#include <GL/gl.h>
#include <GL/glu.h>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>
#include "assets/Assets.h"
#include "image/GifDecoder.h"
#include "image/ScaleImage.h"
#include "image/ScaleKernels.h"
#include "shell/OpenGL.h"

namespace {

// gluScaleImage reads the pixel store modes of the current context.
class ContextWindow : public COpenGL {
public:
    ContextWindow() : COpenGL("scale test", 64, 64, false, nullptr) { }
    void Render() override { }
};

// Both scalers on the same picture, ours with each kernel set; true when every texel agrees.
::testing::AssertionResult SameAsGlu(const uint8_t* in, int widthIn, int heightIn, int widthOut, int heightOut)
{
    const size_t outBytes = static_cast<size_t>(widthOut) * heightOut * 3;
    std::vector<uint8_t> glu(outBytes, 0xCD);
    const GLint status = gluScaleImage(GL_RGB, widthIn, heightIn, GL_UNSIGNED_BYTE, in, widthOut, heightOut,
                                       GL_UNSIGNED_BYTE, glu.data());
    if (status != 0)
        return ::testing::AssertionFailure() << "gluScaleImage failed: " << status;
    const ScaleKernelSet* chosen = scaleKernels;
    for (const ScaleKernelSet* set : AvailableScaleKernels()) {
        std::vector<uint8_t> ours(outBytes, 0xAB);
        scaleKernels = set;
        ScaleImageRgb(in, widthIn, heightIn, ours.data(), widthOut, heightOut);
        scaleKernels = chosen;
        for (size_t i = 0; i < outBytes; i++)
            if (ours[i] != glu[i])
                return ::testing::AssertionFailure()
                       << set->name << ": " << widthIn << "x" << heightIn << " to " << widthOut << "x" << heightOut
                       << ": byte " << i << " is " << int(ours[i]) << ", GLU has " << int(glu[i]);
    }
    return ::testing::AssertionSuccess();
}

class ScaleImage : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<ContextWindow>();
        // Rows of any length, as COpenGL sets it and the scaler assumes.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
    }
    void TearDown() override
    {
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        window.reset();
    }
    std::unique_ptr<ContextWindow> window;
};

TEST_F(ScaleImage, LogoAndGlyphCellsAsTheIntroScalesThem)
{
    uint8_t* logo = nullptr;
    int16_t w = 0, h = 0;
    ASSERT_EQ(DecodeGif(LogoImage().data, LogoImage().size, &logo, &w, &h), GifOk);
    EXPECT_TRUE(SameAsGlu(logo, w, h, 1024, 1024));
    std::free(logo);

    uint8_t* strip = nullptr;
    ASSERT_EQ(DecodeGif(FontStripImage().data, FontStripImage().size, &strip, &w, &h), GifOk);
    std::vector<uint8_t> cell(16 * 11 * 3);
    for (int glyph = 0; glyph * 16 + 16 <= w; glyph++) {
        for (int r = 0; r < 11; r++)
            std::copy_n(strip + (static_cast<size_t>(r) * w + glyph * 16) * 3, 16 * 3, &cell[r * 16 * 3]);
        ASSERT_TRUE(SameAsGlu(cell.data(), 16, 11, 32, 32)) << "glyph " << glyph;
    }
    std::free(strip);
}

TEST_F(ScaleImage, AnySizeToAnySize)
{
    struct Case {
        int widthIn, heightIn, widthOut, heightOut;
        const char* why;
    } cases[] = {
        {1, 1, 5, 3, "one pixel spread"},
        {7, 9, 1, 1, "everything into one pixel"},
        {13, 7, 40, 29, "enlarged, boxes wrap round at the edges"},
        {97, 61, 31, 17, "shrunk by uneven factors"},
        {50, 10, 20, 35, "shrunk across, enlarged down"},
        {64, 48, 32, 24, "exactly halved"},
        {64, 48, 32, 25, "nearly halved"},
        {300, 3, 301, 2, "nearly the same size"},
    };
    std::mt19937 rng(31);
    for (const Case& c : cases) {
        std::vector<uint8_t> in(static_cast<size_t>(c.widthIn) * c.heightIn * 3);
        for (uint8_t& b : in)
            b = static_cast<uint8_t>(rng());
        in[0] = 255;  // the brightest and darkest components, where rounding is tightest
        in[1] = 0;
        EXPECT_TRUE(SameAsGlu(in.data(), c.widthIn, c.heightIn, c.widthOut, c.heightOut)) << c.why;
    }
}

TEST(ScaleKernelChoice, TheScalerUsesTheWidestSetTheBuildHas)
{
    std::vector<std::string> available;
    for (const ScaleKernelSet* set : AvailableScaleKernels())
        available.push_back(set->name);
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__EMSCRIPTEN__)
    const std::vector<std::string> expected = {"sse2", "plain"};
#else
    const std::vector<std::string> expected = {"plain"};
#endif
    EXPECT_EQ(available, expected);
    ASSERT_NE(scaleKernels, nullptr);
    EXPECT_EQ(scaleKernels, &FastestScaleKernels());
    EXPECT_EQ(scaleKernels->name, expected.front());
}

}  // namespace
