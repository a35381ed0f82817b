// The texts: lengths from the page table and characters the font can draw.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "intro/Texts.h"

namespace {

// The font's alphabet; page lines use only part of it.
const std::string FontCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !()+=-?/><,.";
const std::string PageCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -/()";

}  // namespace

TEST(Texts, ScrollTextIsOneLineOfFontCharactersEndingWithASpace)
{
    const std::string text = scrollText;
    EXPECT_EQ(text.size(), 148u);
    EXPECT_EQ(text.back(), ' ') << "a gap before the next pass";
    EXPECT_EQ(text.find_first_not_of(FontCharacters), std::string::npos) << text;
}

TEST(Texts, PageLinesFitThePageTable)
{
    struct Line {
        size_t length;
        const char* role;
    };
    const Line lines[PageLineCount] = {
        {15, "title"}, {15, "rule"}, {23, "announced product"}, {0, ""}, {32, "remark, first half"},
        {39, "remark, second half"},
        {26, "greetings heading"}, {0, ""}, {36, "greetings"}, {28, "greetings"}, {23, "greetings"},
        {25, "credits heading"}, {0, ""}, {22, "graphics"}, {20, "code"}, {21, "music"},
    };
    for (int i = 0; i < PageLineCount; ++i) {
        const std::string line = pageLines[i];
        EXPECT_EQ(line.size(), lines[i].length) << i << " (" << lines[i].role << "): " << line;
        EXPECT_EQ(line.find_first_not_of(PageCharacters), std::string::npos) << line;
        if (std::strcmp(lines[i].role, "greetings") == 0) {
            EXPECT_NE(line.find(" - "), std::string::npos) << "names separated by \" - \": " << line;
        }
    }
    EXPECT_STREQ(pageLines[1], "---------------");

    // The pages cut the lines into runs of 6, 5 and 5, in order and without gaps.
    const TextPage expected[PageCount] = {{0, 6}, {6, 5}, {11, 5}};
    for (int p = 0; p < PageCount; ++p) {
        EXPECT_EQ(textPages[p].firstLine, expected[p].firstLine);
        EXPECT_EQ(textPages[p].lineCount, expected[p].lineCount);
    }
}
