#pragma once

#include "image/GifEncoder.h"
#include "tools/gifgen/Raster.h"

// Reduces a picture (channels 0..255) to a palette of at most colours colours (up to 256) by
// median cut, and maps the pixels to it through a 4 x 4 ordered dither of the
// given strength (0 = nearest colour). Integer arithmetic from the 8-bit pixels on.
GifPicture Quantise(const ColourMap& image, int ditherStrength, int colours = 256);
