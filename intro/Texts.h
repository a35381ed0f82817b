// What the intro says: the scroll text and the three text pages, and the font they are
// drawn in.
#pragma once

// The font strip's cells, left to right. The space occurs twice; its second cell is the one
// used. Every text uses only these characters.
constexpr const char* FontAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !()+=-?/ ><,.";
constexpr int FontGlyphWidth = 16;
constexpr int FontGlyphHeight = 11;

// One line for the scroller, ending with a space so that the restart leaves a gap.
extern const char scrollText[];

constexpr int PageLineCount = 16;
extern const char* const pageLines[PageLineCount];

// A page is a run of consecutive page lines, shown top to bottom.
struct TextPage {
    int firstLine;
    int lineCount;
};

constexpr int PageCount = 3;
extern const TextPage textPages[PageCount];
