// An 8-channel chiptune song of single-cycle waveforms: looped 8- and 16-bit samples of 16 to
// 128 frames, forward and ping-pong, played from C-3 to C-7 with arpeggio, vibrato and
// portamento, some with a volume envelope. Its voices reach a loop point every few dozen
// output frames, which the other benchmark songs, with loops of hundreds to thousands of
// frames, never show. About a minute long.
#pragma once
#include <cstdint>
#include <vector>

std::vector<uint8_t> MakeChiptuneSong();
