#pragma once

#include "tools/gifgen/GifEncoder.h"

// The intro's font: one row of glyph cells in alphabet order.
constexpr const char* FontAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !()+=-?/ ><,.";
constexpr int FontCellWidth = 16;
constexpr int FontCellHeight = 11;
constexpr int FontStripWidth = 799; // 50 cells, the last one a column short
constexpr int FontStripHeight = 11;

// Bold capitals, digits and signs, white fading to light grey downwards, on black.
GifPicture MakeFontStrip();
