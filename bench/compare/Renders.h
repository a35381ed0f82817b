// One song rendered by our player and by libxmp, as 16-bit stereo at the same rate.
#pragma once
#include <cstdint>
#include <vector>

#include "music/Player.h"

constexpr int32_t CompareRate = PlaybackRate;

struct OurRender {
    std::vector<int16_t> pcm;  // one pass, interleaved left, right
    bool complete = false;     // false when the song did not come back to a row in time
};

// One pass through our player (at most maxSeconds); empty when the song does not load.
OurRender RenderOursOnePass(const std::vector<uint8_t>& song, double maxSeconds);

// The first frames of the song through libxmp: linear interpolation, full stereo
// separation. Empty when libxmp cannot load or play it.
std::vector<int16_t> RenderLibxmp(const std::vector<uint8_t>& song, int64_t frames);
