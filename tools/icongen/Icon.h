#pragma once

#include <cstdint>
#include <vector>

// The Windows exe's icon, cut from the logo: the "Q" and the sky around it, as one .ico file
// with 16, 32, 48 and 256 pixel images, each a palette PNG (Windows reads PNG icon images
// from Vista on). Kept small: the icon is part of the exe's size. The 256-pixel image is the
// 64-pixel cut drawn with 4 x 4 pixel blocks, which PNG stores for little more than the 64
// pixel one.
std::vector<uint8_t> MakeIcon();

// The pixel sizes the icon holds, smallest first.
constexpr int IconSizes[] = {16, 32, 48, 256};
