// The built-in song rendered offline, for the capture's sound track.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "music/Player.h"

// Renders, at PlaybackRate, the first frames of the built-in song as interleaved 16-bit stereo, from its start,
// exactly as the player mixes it. Empty when the song does not load.
std::vector<int16_t> RenderSongTrack(int64_t frames);

// Writes 16-bit stereo PCM as a WAV file; false with a message on failure.
bool WriteWav(const std::string& path, const std::vector<int16_t>& pcm, std::string& error);
