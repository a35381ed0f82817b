// A 10-channel song of the kind that costs a player most per channel: notes on most rows and
// pitch effects on every channel (vibrato, portamento up and down, tone portamento,
// arpeggio, and vibrato or tone portamento with volume slides), so that every channel's
// pitch, and with it its step, changes on every tick. Looping 8- and 16-bit samples, some
// with envelopes. About a minute long.
#pragma once
#include <cstdint>
#include <vector>

std::vector<uint8_t> MakeEffectSong();
