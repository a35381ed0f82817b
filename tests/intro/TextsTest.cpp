// The texts: drawable by the font, fitting the client, and cut into pages without gaps.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "intro/Layout.h"
#include "intro/Texts.h"

// Checks every character of the scroll text and page lines against FontAlphabet, and follows the
// page table with a running index to show that each page line belongs to exactly one page.
TEST(Texts, ScrollTextIsOneLineOfFontCharactersEndingWithASpace)
{
    const std::string text = scrollText;
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), ' ') << "a gap before the next pass";
    EXPECT_EQ(text.find_first_not_of(FontAlphabet), std::string::npos) << text;
}

TEST(Texts, PageLinesAreDrawableAndFitTheClient)
{
    for (int i = 0; i < PageLineCount; ++i) {
        const std::string line = pageLines[i];
        EXPECT_EQ(line.find_first_not_of(FontAlphabet), std::string::npos) << i << ": " << line;
        EXPECT_LE(int(line.size()) * FontGlyphWidth, ClientWidth) << i << ": " << line;
    }
}

TEST(Texts, PagesCoverTheLinesInOrderWithoutGaps)
{
    // The line the coming page must start at: pages of 3 and 4 lines must start at 0 and 3 and
    // leave 7 here, which must then equal PageLineCount.
    int next = 0;
    for (int p = 0; p < PageCount; ++p) {
        EXPECT_EQ(textPages[p].firstLine, next) << "page " << p;
        EXPECT_GT(textPages[p].lineCount, 0) << "page " << p;
        next = textPages[p].firstLine + textPages[p].lineCount;
    }
    EXPECT_EQ(next, PageLineCount);
}
