// Setting the player up for a module: the one place that writes the output rate and the
// sizes derived from it, and that rewinds the voices, the song and its channels together.
// StartPlayback and StartOfflineRender call it, on the main thread before any block is filled.
#pragma once
#include <cstdint>

#include "music/Module.h"

// Takes rate as the output rate and derives the ring sizes from it, silences the voices,
// rewinds the module and its channels and makes it current. The rate lies within
// MinOutputRate..MaxOutputRate (Player.h).
void ResetPlayer(XmModule* module, int32_t rate);
