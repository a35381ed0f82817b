#pragma once

#include <cstdint>
#include <vector>

#include "image/GifEncoder.h"

// The Windows exe's icon: the logo's "Q" standing alone on transparency, as one .ico file with
// 16, 32, 48 and 256 pixel images, each a palette PNG whose tRNS chunk gives the transparency
// (Windows reads PNG icon images from Vista on). The 16 and 32 pixel images are set by hand,
// pixel for pixel, so that the letter reads at those sizes; the 48 pixel one is the logo's
// letter in its chrome, drawn to size with soft edges; the 256 pixel one is that drawing at
// 128 pixels, each pixel a 2 x 2 block, which PNG stores for little more than the 128 pixel
// image. Kept small: the icon is part of the exe's size.

// The pixel sizes the icon holds, smallest first.
constexpr int IconSizes[] = {16, 32, 48, 256};

// One image: its palette picture and the opacity of each palette entry (0 transparent, 255
// opaque); entries past the end of alphas are opaque.
struct IconImage {
    GifPicture picture;
    std::vector<uint8_t> alphas;
};

// The images, in the order of IconSizes.
std::vector<IconImage> MakeIconImages();

// The .ico file of those images.
std::vector<uint8_t> MakeIcon();
