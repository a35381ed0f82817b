// The wave-out device on SDL audio: 16-bit stereo, plays the PCM ring in a loop.
#pragma once
#include "music/WaveOut.h"

// The one SDL device; hand it to SetWaveOutDevice before playback starts.
WaveOutDevice* GetSdlWaveOutDevice();
