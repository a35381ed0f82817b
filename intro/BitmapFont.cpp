#include "intro/BitmapFont.h"
#include <GL/gl.h>
#include <algorithm>
#include <cstring>
#include <vector>
#include "image/ScaleImage.h"

namespace {

constexpr int GlyphTextureEdge = 32;
constexpr int BytesPerPixel = 3;

}  // namespace

CBitmapFont::CBitmapFont(int glyphWidth, int glyphHeight, const char* alphabet)
    : glyphs{}, alphabet{}, glyphWidth(glyphWidth), glyphHeight(glyphHeight)
{
    if (alphabet)
        std::strncpy(this->alphabet, alphabet, TableSize - 1);
}

void CBitmapFont::BuildGlyphs(const uint8_t* strip, int stripWidth, int stripHeight)
{
    if (!strip || stripWidth <= 0 || stripHeight <= 0 || glyphWidth <= 0 || glyphHeight <= 0)
        return;
    const size_t cellRowBytes = static_cast<size_t>(glyphWidth) * BytesPerPixel;
    const size_t stripRowBytes = static_cast<size_t>(stripWidth) * BytesPerPixel;
    std::vector<uint8_t> cell(cellRowBytes * glyphHeight);
    std::vector<uint8_t> glyph(static_cast<size_t>(GlyphTextureEdge) * GlyphTextureEdge * BytesPerPixel);
    const int rows = std::min(glyphHeight, stripHeight);

    for (size_t i = 0; alphabet[i] != '\0'; ++i) {
        // The strip may end inside a cell (the last cell of the 799-pixel strip lacks its
        // 16th column) or before it: whatever lies outside the strip stays black.
        std::fill(cell.begin(), cell.end(), 0);
        const int64_t firstColumn = static_cast<int64_t>(i) * glyphWidth;
        const int64_t columns = std::clamp<int64_t>(stripWidth - firstColumn, 0, glyphWidth);
        for (int r = 0; r < rows && columns > 0; ++r)
            std::memcpy(&cell[r * cellRowBytes], strip + r * stripRowBytes + firstColumn * BytesPerPixel,
                        static_cast<size_t>(columns) * BytesPerPixel);

        ScaleImageRgb(cell.data(), glyphWidth, glyphHeight, glyph.data(), GlyphTextureEdge, GlyphTextureEdge);

        // A character met again takes its later cell; the earlier texture goes with it.
        GLuint& entry = glyphs[static_cast<unsigned char>(alphabet[i])];
        if (entry != 0)
            glDeleteTextures(1, &entry);
        glGenTextures(1, &entry);
        glBindTexture(GL_TEXTURE_2D, entry);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, 3, GlyphTextureEdge, GlyphTextureEdge, 0, GL_RGB, GL_UNSIGNED_BYTE,
                     glyph.data());
    }
}

void CBitmapFont::Release()
{
    // Entries go back to 0 so that a second Release cannot delete a name reused meanwhile.
    for (uint32_t& name : glyphs) {
        if (name != 0) {
            GLuint released = name;
            glDeleteTextures(1, &released);
            name = 0;
        }
    }
}
