// Box-filter scaling of RGB images, texel for texel what GLU's gluScaleImage gives for
// GL_RGB and GL_UNSIGNED_BYTE, without an OpenGL context and many times faster.
#pragma once

#include <cstdint>

// Scales widthIn x heightIn RGB pixels (rows tightly packed) to widthOut x heightOut at out,
// as gluScaleImage does with unpack and pack alignments that add no row padding. Sizes of 0
// or below leave out untouched.
void ScaleImageRgb(const uint8_t* in, int widthIn, int heightIn, uint8_t* out, int widthOut, int heightOut);
