#pragma once

#include "image/GifEncoder.h"
#include "tools/icongen/Icon.h"

// An icon image to look at: magnified scale times (each pixel a scale x scale block) and shown
// three times side by side, over a dark, a light and a mid-blue background, as a desktop may
// show it. Its palette is the image's, blended over each background.
GifPicture PreviewPicture(const IconImage& image, int scale);
