// The length of one pass of a song through our player: from the start to the tick that
// begins a row already played (rows replayed by a running pattern loop do not count), the
// same rule xmrender --pass uses.
#pragma once
#include <cstdint>
#include <vector>

// Frames of one pass at PlaybackRate, or -1 when the song does not load or does
// not come back to a played row within limitFrames.
int64_t PassFrames(const std::vector<uint8_t>& song, int64_t limitFrames);
