// Reads patterns written the way a tracker shows them: one line per row, the row number
// (decimal) and then one cell per channel, cells separated by '|':
//
//   00 | C-4 01 .. ... | A-1 04 .. ... | A-3 06 20 037 | E-5 05 .. 463
//
// A cell is note, instrument, volume column and effect:
//   note        C-4, C#4 ... B-7; "..." none; "===" key off
//   instrument  two hex digits (01 is the first); ".." none
//   volume      00..40 (hex) sets the volume; a letter and a hex digit y gives the other
//               commands: -y slide down, +y slide up, dy fine down, uy fine up,
//               sy vibrato speed, vy vibrato depth, py set panning, ly / ry panning slide
//               left / right, my tone portamento; ".." none
//   effect      the effect letter (0-9, A-Z) and two hex digits; "..." none
//
// Rows go 00, 01, ... in order; rows after the last line written are empty. Blank lines
// are ignored.
#pragma once
#include <string>

#include "tools/xmwriter/XmWriter.h"

// Rows per pattern of the song.
constexpr int PatternRows = 64;

// Throws std::runtime_error naming the pattern and the line when the text is malformed.
XmwPattern ParsePattern(const std::string& text, int channels, const std::string& name);
