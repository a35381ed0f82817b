// The system's default audio output, as the wave-out device the player feeds.
#pragma once
#include "music/WaveOut.h"

// The one device of this system; hand it to SetWaveOutDevice before playback starts.
WaveOutDevice* GetSystemWaveOutDevice();
