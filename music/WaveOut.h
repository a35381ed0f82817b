// The audio device the player feeds (platform/WaveOutDevice.h), as StartPlayback finds it.
#pragma once
#include "platform/WaveOutDevice.h"

// The device StartPlayback opens; with none, StartPlayback fails and the intro runs silent.
void SetWaveOutDevice(WaveOutDevice* device);
