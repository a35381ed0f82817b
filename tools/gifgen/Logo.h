#pragma once

#include "image/GifEncoder.h"
#include "tools/gifgen/Raster.h"

constexpr int LogoWidth = 615;
constexpr int LogoHeight = 172;

// The title picture: "QUILLARION" in chrome lettering with a neon rim and a
// drop shadow, over a night sky with a glowing horizon and a perspective grid,
// and the small "VEXMOOR" byline. 256 colours.
GifPicture MakeLogo();

// The title letters' chrome, from the top of a capital (t = 0) to its baseline (1): a pale sky
// above a sharp horizon, warm ground below.
Colour ChromeAt(float t);
