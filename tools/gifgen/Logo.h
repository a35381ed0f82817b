#pragma once

#include "image/GifEncoder.h"

constexpr int LogoWidth = 615;
constexpr int LogoHeight = 172;

// The title picture: "QUILLARION" in chrome lettering with a neon rim and a
// drop shadow, over a night sky with a glowing horizon and a perspective grid,
// and the small "VEXMOOR" byline. 256 colours.
GifPicture MakeLogo();
