#pragma once

#include "intro/Texts.h"
#include "image/GifEncoder.h"

// The intro's font: one row of glyph cells in the order of FontAlphabet.
constexpr int FontCellWidth = FontGlyphWidth;
constexpr int FontCellHeight = FontGlyphHeight;
constexpr int FontStripWidth = 799;  // 50 cells, the last one a column short
constexpr int FontStripHeight = 11;

// Bold capitals, digits and signs, white fading to light grey downwards, on black.
GifPicture MakeFontStrip();
