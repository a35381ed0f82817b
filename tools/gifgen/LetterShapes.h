#pragma once

#include <string>
#include <vector>

#include "tools/gifgen/Raster.h"

// The logo's lettering: bold geometric capitals with chamfered corners, drawn
// as outlines on a grid 100 units high (y down). Only the letters of the title
// and the byline exist: Q U I L A R O N V E X M.

// Outlines of one letter at the origin, and its advance width in units.
std::vector<Contour> LetterOutlines(char letter, float& advance);

// Lays out a word with its top-left corner at (x, top). capHeight is in pixels,
// spacing in units, slant the horizontal lean per unit of height (0 = upright).
// Returns the outlines in pixels and stores the width of the word in pixels.
std::vector<Contour> LayOutWord(const std::string& word, float x, float top, float capHeight, float spacing,
                                float slant, float& width);

// Width in pixels that LayOutWord would give.
float WordWidth(const std::string& word, float capHeight, float spacing);
