// What the intro says: the scroll text and the three text pages.
#pragma once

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
