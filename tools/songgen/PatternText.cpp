/*
 * Turns a pattern's text grid into XM cell values. ParsePattern walks the lines, cuts each at the
 * bars and hands the fields after the row number to ParseCell, which splits them on blanks into
 * four tokens, each with its own parser. A helper throws as soon as a token is wrong; ParsePattern
 * catches that per line and rethrows it with the pattern name and line number.
 */
#include "tools/songgen/PatternText.h"
#include "music/XmFile.h"

#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

constexpr int NotesPerOctave = 12;
constexpr int MaxVolume = 0x40;
constexpr uint8_t SetVolumeBase = 0x10;

struct ParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    throw ParseError(std::string("'") + c + "' is not a hex digit");
}

int HexByte(const std::string& s, size_t at)
{
    return HexDigit(s.at(at)) * 16 + HexDigit(s.at(at + 1));
}

// True for dots and dashes in any mix, and for an empty string too, so the token parsers check the
// length before they ask.
bool Empty(const std::string& token)
{
    return token.find_first_not_of(".-") == std::string::npos;
}

void Expect(bool ok, const std::string& message)
{
    if (!ok)
        throw ParseError(message);
}

uint8_t ParseNote(const std::string& t)
{
    Expect(t.size() == 3, "a note has three characters: " + t);
    if (Empty(t))
        return 0;
    if (t == "===")
        return XmKeyOffNote;
    // The letters are indexed from A but an octave starts at C, so A and B come last, at 9 and 11.
    static const int semitoneOfLetter[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    Expect(t[0] >= 'A' && t[0] <= 'G', "unknown note name: " + t);
    Expect(t[1] == '-' || t[1] == '#', "the second character of a note is - or #: " + t);
    Expect(t[2] >= '0' && t[2] <= '9', "the octave is a digit: " + t);
    // Counted from 1 because 0 means no note: C-4 gives 4 * 12 + 0 + 0 + 1 = 49. A sharp just adds
    // one, so E#4 is the same 54 as F-4.
    const int note = (t[2] - '0') * NotesPerOctave + semitoneOfLetter[t[0] - 'A'] + (t[1] == '#') + 1;
    Expect(note >= 1 && note <= XmHighestNote, "note out of range: " + t);
    return uint8_t(note);
}

uint8_t ParseInstrument(const std::string& t)
{
    Expect(t.size() == 2, "an instrument has two hex digits: " + t);
    if (Empty(t))
        return 0;
    return uint8_t(HexByte(t, 0));
}

uint8_t ParseVolume(const std::string& t)
{
    Expect(t.size() == 2, "a volume column entry has two characters: " + t);
    if (Empty(t))
        return 0;
    if (t[0] >= '0' && t[0] <= '9') {
        const int volume = HexByte(t, 0);
        Expect(volume <= MaxVolume, "a volume is at most 40: " + t);
        // The shift keeps volume 00 apart from an empty column: 00 is stored as 0x10, 40 as 0x50.
        return uint8_t(SetVolumeBase + volume);
    }
    static const std::string commands = "-+dusvplrm";  // 0x60, 0x70, ... 0xF0
    const size_t command = commands.find(t[0]);
    Expect(command != std::string::npos, "unknown volume column command: " + t);
    // The letter's place in the string picks the high nibble: d is at 2, so d3 becomes 0x60 + 0x20
    // + 3 = 0x83.
    return uint8_t(0x60 + 0x10 * command + HexDigit(t[1]));
}

void ParseEffect(const std::string& t, XmwCell& cell)
{
    Expect(t.size() == 3, "an effect has three characters: " + t);
    if (Empty(t))
        return;
    // Letters carry on after the digits, past the hex range: A is 10 and K is 20.
    const char e = t[0];
    if (e >= '0' && e <= '9')
        cell.effect = uint8_t(e - '0');
    else if (e >= 'A' && e <= 'Z')
        cell.effect = uint8_t(e - 'A' + 10);
    else
        throw ParseError("unknown effect: " + t);
    cell.param = uint8_t(HexByte(t, 1));
}

XmwCell ParseCell(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> tokens;
    for (std::string token; in >> token;)
        tokens.push_back(token);
    Expect(tokens.size() == 4, "a cell is note, instrument, volume and effect: '" + text + "'");
    XmwCell cell;
    cell.note = ParseNote(tokens[0]);
    cell.instrument = ParseInstrument(tokens[1]);
    cell.volume = ParseVolume(tokens[2]);
    ParseEffect(tokens[3], cell);
    return cell;
}

// A separator at the very end adds no empty last part, so a row may close with a bar without
// changing its field count.
std::vector<std::string> Split(const std::string& line, char separator)
{
    std::vector<std::string> parts;
    std::istringstream in(line);
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(part);
    return parts;
}

}  // namespace

XmwPattern ParsePattern(const std::string& text, int channels, const std::string& name)
{
    XmwPattern pattern;
    pattern.rows = PatternRows;
    pattern.cells.resize(size_t(PatternRows) * size_t(channels));
    int row = 0, lineNumber = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Blank lines count here but not in row, so an error names the line as it stands in the
        // text.
        ++lineNumber;
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        try {
            const std::vector<std::string> fields = Split(line, '|');
            Expect(int(fields.size()) == channels + 1,
                   "expected the row number and " + std::to_string(channels) + " cells");
            Expect(row < PatternRows, "more than " + std::to_string(PatternRows) + " rows");
            // std::stoi skips the leading blanks and reads decimal, so 08 is 8. A field with no
            // number makes it throw, and the catch below reports that like the other errors.
            Expect(std::stoi(fields[0]) == row, "expected row " + std::to_string(row));
            for (int c = 0; c < channels; ++c)
                pattern.at(row, c, channels) = ParseCell(fields[size_t(c) + 1]);
        } catch (const std::exception& e) {
            throw std::runtime_error("pattern " + name + ", line " + std::to_string(lineNumber) + ": " + e.what());
        }
        ++row;
    }
    return pattern;
}
