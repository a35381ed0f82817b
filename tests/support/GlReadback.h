// Reading rendered pixels back in tests: rows top row first, like the screen.
#pragma once
#include <cstdint>
#include <vector>
#include "shell/FrameReadback.h"

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // top row first

    const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
    bool IsBlack(int x, int y) const
    {
        const uint8_t* p = At(x, y);
        return p[0] == 0 && p[1] == 0 && p[2] == 0;
    }
};

// Reads the back buffer: what Render drew before the swap.
inline RgbImage ReadBackBuffer(int width, int height)
{
    return RgbImage{width, height, ReadFrame(width, height)};
}
