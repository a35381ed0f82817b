// The bitmap font: the glyph table from the embedded strip, the cutting of cells, strips that
// are too small, and releasing.
#include <gtest/gtest.h>
#include <GL/gl.h>
#include <array>
#include <string>
#include <vector>
#include "intro/BitmapFont.h"
#include "intro/Texts.h"
#include "shell/OpenGL.h"
#include "tests/support/TestIntro.h"

namespace {

const char* const Alphabet = FontAlphabet;
constexpr int CellWidth = 16;
constexpr int CellHeight = 11;
constexpr int GlyphEdge = 32;

// A bare context with no textures of its own.
class GlContext : public COpenGL {
public:
    GlContext() : COpenGL("font test", 800, 600, false, nullptr) { }
    void Render() override { }
};

using Texels = std::vector<uint8_t>;  // RGB, 32 x 32, row 0 at the bottom

Texels ReadGlyph(uint32_t name)
{
    Texels texels(GlyphEdge * GlyphEdge * 3);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

std::array<int, 3> Texel(const Texels& texels, int x, int y)
{
    const uint8_t* p = &texels[(static_cast<size_t>(y) * GlyphEdge + x) * 3];
    return {p[0], p[1], p[2]};
}

// A strip whose cell i is filled with a colour of its own, except the bottom row (buffer row 0),
// which is white across the whole strip. Exactly width x height pixels, nothing more.
std::array<int, 3> CellColour(int i)
{
    return {40 + 4 * i, 250 - 4 * i, 100};
}

std::vector<uint8_t> MarkedStrip(int width, int height)
{
    std::vector<uint8_t> strip(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::array<int, 3> c = y == 0 ? std::array<int, 3>{255, 255, 255} : CellColour(x / CellWidth);
            for (int k = 0; k < 3; ++k)
                strip[(static_cast<size_t>(y) * width + x) * 3 + k] = static_cast<uint8_t>(c[k]);
        }
    }
    return strip;
}

// The box-filter scale (as gluScaleImage) mixes neighbouring pixels of the 16 x 11 cell, wrapping round at
// its edges, so the checks look at texels well inside a row or column of the cell.
constexpr std::array<int, 3> Black = {0, 0, 0};

bool IsWhitish(const std::array<int, 3>& texel)
{
    return texel[0] > 240 && texel[1] > 240 && texel[2] > 240;
}

int CountTextures()
{
    int count = 0;
    for (GLuint name = 1; name < 2000; ++name)
        count += glIsTexture(name) ? 1 : 0;
    return count;
}

}  // namespace

TEST(FontGlyphs, EmbeddedStripGivesTheFortyNineGlyphs)
{
    TestIntro t;
    const CBitmapFont* font = t.intro->GetFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetGlyphWidth(), CellWidth);
    EXPECT_EQ(font->GetGlyphHeight(), CellHeight);

    int nonZero = 0;
    for (int code = 0; code < CBitmapFont::TableSize; ++code)
        nonZero += font->GetGlyph(static_cast<char>(code)) != 0 ? 1 : 0;
    EXPECT_EQ(nonZero, 49);

    for (const char* c = Alphabet; *c; ++c) {
        const uint32_t name = font->GetGlyph(*c);
        ASSERT_NE(name, 0u) << "'" << *c << "'";
        glBindTexture(GL_TEXTURE_2D, name);
        GLint width = 0, height = 0, minFilter = 0, magFilter = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        EXPECT_EQ(width, GlyphEdge);
        EXPECT_EQ(height, GlyphEdge);
        EXPECT_EQ(minFilter, GL_LINEAR);
        EXPECT_EQ(magFilter, GL_NEAREST);
    }
    // No case folding, no substitutes.
    for (char c : std::string("az\"'`_*#"))
        EXPECT_EQ(font->GetGlyph(c), 0u) << "'" << c << "'";
    for (int code = 128; code < 256; ++code)
        EXPECT_EQ(font->GetGlyph(static_cast<char>(code)), 0u) << code;
    EXPECT_EQ(font->GetGlyph('\0'), 0u);
}

TEST(FontGlyphs, CellsAreCutInAlphabetOrderWithTheBottomRowFirst)
{
    GlContext context;
    const std::vector<uint8_t> strip = MarkedStrip(799, CellHeight);
    CBitmapFont font(CellWidth, CellHeight, Alphabet);
    font.BuildGlyphs(strip.data(), 799, CellHeight);

    const std::string alphabet = Alphabet;
    for (size_t i = 0; i < alphabet.size(); ++i) {
        if (alphabet[i] == ' ' && i != 45)
            continue;  // the space is the 46th cell's
        SCOPED_TRACE(std::string("'") + alphabet[i] + "'");
        const Texels glyph = ReadGlyph(font.GetGlyph(alphabet[i]));
        EXPECT_EQ(Texel(glyph, 16, 24), CellColour(static_cast<int>(i)));
        EXPECT_TRUE(IsWhitish(Texel(glyph, 16, 1))) << "strip row 0 is the texture's bottom";
        EXPECT_FALSE(IsWhitish(Texel(glyph, 16, 29)));
    }
    // The full stop's 16th column lies past the 799-pixel strip: black, not the bytes that
    // follow a row (the next row's first, white or green, pixels).
    const Texels stop = ReadGlyph(font.GetGlyph('.'));
    EXPECT_EQ(Texel(stop, 16, 20), CellColour(49));
    const std::array<int, 3> edge = Texel(stop, 30, 20);
    EXPECT_LT(edge[0], 80);
    EXPECT_LT(edge[1], 80);
}

TEST(FontGlyphs, StripSmallerThanTheCellsLeavesTheRestBlack)
{
    GlContext context;
    // 20 x 5 pixels: the first cell has 5 of its 11 rows, the second 4 of its 16 columns,
    // all others nothing. The buffer is exactly that large.
    const std::vector<uint8_t> strip = MarkedStrip(20, 5);
    CBitmapFont font(CellWidth, CellHeight, "AB.");
    font.BuildGlyphs(strip.data(), 20, 5);

    const Texels a = ReadGlyph(font.GetGlyph('A'));
    EXPECT_EQ(Texel(a, 16, 8), CellColour(0)) << "rows the strip has";
    EXPECT_EQ(Texel(a, 16, 20), Black) << "rows the strip lacks";
    const Texels b = ReadGlyph(font.GetGlyph('B'));
    EXPECT_EQ(Texel(b, 3, 8), CellColour(1)) << "columns the strip has";
    EXPECT_EQ(Texel(b, 20, 8), Black) << "columns the strip lacks";
    const Texels stop = ReadGlyph(font.GetGlyph('.'));
    for (size_t i = 0; i < stop.size(); ++i)
        ASSERT_EQ(stop[i], 0) << "a cell wholly past the strip is black";

    CBitmapFont noStrip(CellWidth, CellHeight, Alphabet);
    noStrip.BuildGlyphs(nullptr, 799, CellHeight);
    EXPECT_EQ(noStrip.GetGlyph('A'), 0u);
}

TEST(FontGlyphs, OneTexturePerGlyphAndReleaseDeletesOnlyThem)
{
    GlContext context;
    // Textures that belong to someone else.
    GLuint others[3];
    glGenTextures(3, others);
    for (GLuint name : others)
        glBindTexture(GL_TEXTURE_2D, name);

    CBitmapFont empty(CellWidth, CellHeight, Alphabet);
    empty.Release();
    EXPECT_EQ(CountTextures(), 3) << "an empty font deletes nothing";

    const std::vector<uint8_t> strip = MarkedStrip(799, CellHeight);
    CBitmapFont font(CellWidth, CellHeight, Alphabet);
    font.BuildGlyphs(strip.data(), 799, CellHeight);
    EXPECT_EQ(CountTextures(), 3 + 49) << "the space's earlier cell leaves no texture behind";

    font.Release();
    EXPECT_EQ(CountTextures(), 3);
    for (GLuint name : others)
        EXPECT_TRUE(glIsTexture(name));
    EXPECT_EQ(font.GetGlyph('A'), 0u);
}
