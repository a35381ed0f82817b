// The window base, the view set-ups, the texture object and the frame composition, rendered
// offscreen and read back.
#include <gtest/gtest.h>
#include <GL/gl.h>
#include <cstring>
#include "shell/OpenGL.h"
#include "shell/Texture.h"
#include "tests/support/TestIntro.h"

namespace {

class BlankWindow : public COpenGL {
public:
    // The constructor creates the GL context and makes it current, so each test needs its window
    // before its first GL call.
    BlankWindow() : COpenGL("test", 800, 600, false, nullptr) { }
    void Render() override { }
};

TEST(ShellView, OrthoMapsCornersToClientPixels)
{
    BlankWindow window;
    glViewport(0, 0, 800, 600);
    window.SetOrtho();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glBegin(GL_POINTS);
    glColor3f(1, 0, 0);
    // Pixel centres lie at half coordinates, so these points fall inside one pixel instead of on
    // an edge, where rounding could pick a neighbour. The small y is at the top because the view
    // counts rows downwards.
    glVertex2f(0.5f, 0.5f);  // the top-left pixel
    glColor3f(0, 1, 0);
    glVertex2f(799.5f, 599.5f);  // the bottom-right pixel
    glEnd();
    // A quad from (0, 0) to (800, 600) covers every pixel exactly once.
    RgbImage image = ReadBackBuffer(800, 600);
    EXPECT_EQ(image.At(0, 0)[0], 255);
    EXPECT_EQ(image.At(799, 599)[1], 255);
    // Black neighbours show that the mapping is not off by a pixel or scaled.
    EXPECT_TRUE(image.IsBlack(1, 0));
    EXPECT_TRUE(image.IsBlack(799, 598));

    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
    glBegin(GL_QUADS);
    glVertex2i(0, 0);
    glVertex2i(0, 600);
    glVertex2i(800, 600);
    glVertex2i(800, 0);
    glEnd();
    image = ReadBackBuffer(800, 600);
    for (auto [x, y] : {std::pair{0, 0}, {799, 0}, {0, 599}, {799, 599}})
        EXPECT_EQ(image.At(x, y)[0], 255) << x << "," << y;
}

TEST(ShellView, SetUpsCanBeRepeatedWithoutLimit)
{
    BlankWindow window;
    // A set-up that pushed a matrix without popping it would overflow GL's small projection stack
    // within a few rounds. GL keeps an error until it is read, so one check after the loop is
    // enough.
    for (int i = 0; i < 5000; ++i) {
        window.SetPerspective(800.0f / 330.0f);
        window.SetOrtho();
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    // Both set-ups must leave the modelview matrix selected, or later transforms would change the
    // projection.
    EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST(ShellView, ContextHasTheDefaultState)
{
    BlankWindow window;
    GLint depthFunc = 0, unpack = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    // A new GL context starts with GL_LESS, alignment 4 and the depth test off, so these values
    // show that the window set them. Alignment 1 matters for RGB rows: two texels take 6 bytes,
    // and with 4 GL would expect 8.
    EXPECT_EQ(depthFunc, GL_LEQUAL);
    EXPECT_EQ(unpack, 1);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_GE(depthBits, 16);
}

TEST(ShellTexture, NullPixelsGiveANameWithoutImage)
{
    BlankWindow window;
    CTexture texture(nullptr, 1024);
    EXPECT_NE(texture.GetName(), 0u);
    window.BindTexture(texture);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // An incomplete texture draws as if untextured... in the colour given: check no GL error.
    texture.Release();
    // This holds whether Release keeps the old name or clears it to 0, since glIsTexture is false
    // for both.
    EXPECT_FALSE(glIsTexture(texture.GetName()));
}

TEST(ShellTexture, UploadsRgbRowsBottomFirst)
{
    BlankWindow window;
    const uint8_t pixels[2 * 2 * 3] = {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255};  // bottom red, top blue
    CTexture texture(pixels, 2);
    uint8_t back[12] = {};
    // Packing has its own alignment, 4 by default. Rows of 6 bytes would then be spaced 8 apart,
    // and the second would run to byte 14 of a 12-byte buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // This reads the bound texture, so it relies on the CTexture constructor leaving the new one
    // bound.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back);
    EXPECT_EQ(std::memcmp(back, pixels, sizeof pixels), 0);
    texture.Release();
}

// Context refusal: the depth-bits check, through the platform's test seam.
TEST(ShellFailure, TooFewDepthBitsRefuseTheContext)
{
    struct Case {
        int bits;
        bool accepted;
    };
    // 15 and 16 stand on either side of the limit of 16 bits.
    for (Case c : {Case{15, false}, {8, false}, {0, false}, {16, true}, {24, true}, {32, true}}) {
        // The count must be overridden before the window is built, because the check runs in its
        // constructor.
        platform::OverrideReportedDepthBits(c.bits);
        const char* text = nullptr;
        try {
            BlankWindow window;
        } catch (EOpenGL error) {
            // The pointer is used after the exception object is gone, so GetText must return text
            // that outlives it, as a string literal does.
            text = error.GetText();
        }
        // The override outlasts the window, so it is taken off on both paths, before the checks;
        // otherwise later windows would see this count too.
        platform::OverrideReportedDepthBits(-1);
        if (c.accepted)
            EXPECT_EQ(text, nullptr) << c.bits;
        else
            EXPECT_STREQ(text, "Cannot initialize OpenGL!") << c.bits;
    }
}

TEST(IntroFrame, FirstFrameStartsTheClockAtZero)
{
    TestIntro test;
    test.now = test.start;  // no time passed since construction
    test.intro->Render();
    EXPECT_EQ(test.intro->GetElapsed(), 0u);
    test.RenderAt(1234);
    EXPECT_EQ(test.intro->GetElapsed(), 1234u);
}

TEST(IntroFrame, ClockSurvivesTheTickCounterWrap)
{
    uint32_t now = 0xFFFFFF00u;
    IntroOptions options;
    // The clock captures now by reference, so the intro sees the later change.
    options.clock = [&] { return now; };
    options.playMusic = false;
    CIntro intro("t", 800, 600, false, nullptr, options);
    // now becomes 0x100, and 0x100 - 0xFFFFFF00 in unsigned 32-bit arithmetic is 0x200. A signed
    // or wider difference would come out negative.
    now += 0x200;  // wraps past zero
    intro.Render();
    EXPECT_EQ(intro.GetElapsed(), 0x200u);
}

TEST(IntroFrame, FrameEndsWithFullViewportOrthoAndBlendingOff)
{
    TestIntro test;
    test.RenderAt(0);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 600);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    // While GL_LIGHTING is off these two have no effect on what is drawn, so they can stay enabled
    // between frames.
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
