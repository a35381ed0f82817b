// The notation the song's patterns are written in: what each cell text becomes in the
// file, and that mistakes are reported with their line instead of making a wrong song.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tools/songgen/PatternText.h"

namespace {

struct CellCase {
    const char* text;
    XmwCell cell;
    const char* why;
};

// The expected cells list note, instrument, volume, effect and parameter. A note is octave * 12 +
// semitone + 1, so C-4 is 49 and B-7 is 7 * 12 + 11 + 1 = 96. A plain volume is hex with 0x10
// added, so 40 gives 0x50 and 00 stays distinct from an empty column. Effect letters go on after
// 9: A is 10 and K is 20.
const CellCase CellCases[] = {
    {"... .. .. ...", {0, 0, 0, 0, 0}, "an empty cell"},
    {"C-4 01 .. ...", {49, 1, 0, 0, 0}, "C-4 is note 49"},
    {"C#0 .. .. ...", {2, 0, 0, 0, 0}, "the lowest octave"},
    {"B-7 .. .. ...", {96, 0, 0, 0, 0}, "the highest note"},
    {"=== .. .. ...", {97, 0, 0, 0, 0}, "key off"},
    {"A-3 1F 40 037", {46, 31, 0x50, 0, 0x37}, "hex instrument, volume 64, arpeggio"},
    {"... .. 00 ...", {0, 0, 0x10, 0, 0}, "volume 0 is not an empty column"},
    {"... .. -5 ...", {0, 0, 0x65, 0, 0}, "volume slide down"},
    {"... .. p8 ...", {0, 0, 0xC8, 0, 0}, "set panning"},
    {"... .. mF ...", {0, 0, 0xFF, 0, 0}, "tone portamento"},
    {"... .. .. D00", {0, 0, 0, 13, 0}, "pattern break with a zero parameter"},
    {"... .. .. EC3", {0, 0, 0, 14, 0xC3}, "extended command"},
    {"... .. .. K00", {0, 0, 0, 20, 0}, "letters beyond F"},
};

TEST(SongNotation, CellsBecomeTheirFileValues)
{
    for (const CellCase& c : CellCases) {
        // The prefix makes the text row 0 of a one-channel pattern, so the cell under test is
        // cells[0].
        const XmwPattern p = ParsePattern(std::string("00 | ") + c.text, 1, "test");
        const XmwCell& got = p.cells.at(0);
        EXPECT_EQ(got.note, c.cell.note) << c.why;
        EXPECT_EQ(got.instrument, c.cell.instrument) << c.why;
        EXPECT_EQ(got.volume, c.cell.volume) << c.why;
        EXPECT_EQ(got.effect, c.cell.effect) << c.why;
        EXPECT_EQ(got.param, c.cell.param) << c.why;
    }
}

TEST(SongNotation, RowsFillInOrderAndTheRestStayEmpty)
{
    // The text starts with a newline and has a blank line between the rows, and neither may count
    // as a row.
    const XmwPattern p
        = ParsePattern("\n00 | C-4 01 .. ... | ... .. .. ...\n\n01 | ... .. .. ... | D-4 02 .. ...\n", 2, "test");
    ASSERT_EQ(p.rows, PatternRows);
    // The sizes are asserted first because the indexing below relies on them.
    ASSERT_EQ(p.cells.size(), size_t(PatternRows) * 2);
    EXPECT_EQ(p.cells[0].note, 49);
    // Cells are stored row by row, so row 1, channel 1 of two channels is 1 * 2 + 1 = 3, and D-4
    // is 4 * 12 + 2 + 1 = 51. The empty rest starts at index 4, which is row 2.
    EXPECT_EQ(p.cells[3].note, 51);
    EXPECT_EQ(p.cells[3].instrument, 2);
    for (size_t i = 4; i < p.cells.size(); ++i)
        EXPECT_EQ(p.cells[i].note, 0);
}

struct ErrorCase {
    const char* text;
    const char* why;
};

// C-8 would work out to 8 * 12 + 1 = 97, the key-off number, so it has to be refused by name.
// Volume 41 is hex for 65, one above the maximum.
const ErrorCase ErrorCases[] = {
    {"00 | H-4 .. .. ...", "unknown note name"},
    {"00 | C-8 .. .. ...", "beyond the highest note"},
    {"00 | C-4 .. 41 ...", "volume above 64"},
    {"00 | C-4 .. x1 ...", "unknown volume command"},
    {"00 | C-4 0G .. ...", "instrument not hex"},
    {"00 | C-4 .. .. 4G1", "parameter not hex"},
    {"00 | C-4 .. ...", "a missing field"},
    {"00 | C-4 .. .. ... | ... .. .. ...", "a cell too many"},
    {"00 | ... .. .. ...\n02 | ... .. .. ...", "a skipped row"},
};

TEST(SongNotation, MistakesNameTheirLine)
{
    for (const ErrorCase& c : ErrorCases) {
        try {
            ParsePattern(c.text, 1, "Theme");
            // This is reached only if the parser threw nothing. An exception not derived from
            // std::runtime_error is not caught here and fails the test as well.
            ADD_FAILURE() << "accepted: " << c.why;
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("pattern Theme, line"), std::string::npos) << c.why << ": " << message;
        }
    }
    std::string tooLong;
    // The loop includes PatternRows itself, which makes one row too many. Adding 100 and dropping
    // the first digit pads the number to two digits: row 7 becomes 107 and then 07. The row
    // numbers thus stay in sequence, and only the count is wrong.
    for (int row = 0; row <= PatternRows; ++row)
        tooLong += std::to_string(100 + row).substr(1) + " | ... .. .. ...\n";
    EXPECT_THROW(ParsePattern(tooLong, 1, "Theme"), std::runtime_error);
}

}  // namespace
