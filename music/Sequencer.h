// The row and tick sequencer: the module's per-tick operation.
#pragma once
#include "music/Module.h"

// Rewinds the module's playback fields to the start of the song at its initial speed, tempo
// and global volume.
void RewindModule(XmModule* module);
// Plays one tick of the song: a new row on tick 0, the continuous effects on later ticks.
void SequencerTick(XmModule* module);
