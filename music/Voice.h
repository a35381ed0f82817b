// Carrying a channel's state into its mixer voice: start, volume, panning and pitch.
#pragma once
#include <cstdint>
#include "music/Channel.h"

// Pitches below this are played at it, so the mixer's step is never zero or negative.
constexpr int64_t MinFrequency = 100;

// Playback frequency in Hz of period + periodDelta in the module's frequency mode,
// at least MinFrequency. The Amiga form needs period + periodDelta to be non-zero.
int64_t VoiceFrequency(bool linearFrequencies, int32_t period, int32_t periodDelta);

// Acts on the channel's updateFlags: starts the sample (moving to the twin voice when the
// current one still sounds), then volume, panning and pitch, then a rewind.
void UpdateVoice(XmChannel* channel, XmSample* sample, const XmModule* module);
