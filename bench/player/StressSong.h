// A 32-channel song that makes the mixer work hard: notes on every channel at least every
// other row (so that channels keep moving to their twin voices while the old note ramps
// down), looping 8- and 16-bit samples with forward and ping-pong loops, one-shots, volume
// and panning changes every row, portamento, vibrato and envelopes. About a minute long.
#pragma once
#include <cstdint>
#include <vector>

std::vector<uint8_t> MakeStressSong();
