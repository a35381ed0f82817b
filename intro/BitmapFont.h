// A bitmap font: a strip of equally wide glyph cells cut into one small texture per character.
#pragma once
#include <cstdint>

class CBitmapFont {
public:
    static constexpr int TableSize = 256;  // one entry per character code, as an unsigned byte

    // Stores the cell size and the alphabet (the strip's cells, left to right; at most 255
    // characters are kept). Makes no textures, so it needs no OpenGL context.
    CBitmapFont(int glyphWidth, int glyphHeight, const char* alphabet);

    // Cuts the decoded strip (RGB, rows tightly packed, bottom row first) into one 32 x 32
    // texture per alphabet character. Needs the current context. Parts of a cell that lie
    // outside the strip are black.
    void BuildGlyphs(const uint8_t* strip, int stripWidth, int stripHeight);

    // The texture name for this character, 0 when it has no glyph.
    uint32_t GetGlyph(char c) const { return glyphs[static_cast<unsigned char>(c)]; }

    // Deletes every glyph texture; call while the context is current.
    void Release();

    int GetGlyphWidth() const { return glyphWidth; }
    int GetGlyphHeight() const { return glyphHeight; }

private:
    uint32_t glyphs[TableSize];
    char alphabet[TableSize];
    int32_t glyphWidth;
    int32_t glyphHeight;
};
