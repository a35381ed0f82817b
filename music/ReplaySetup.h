// The step of loading after parsing: the module set up for the replay, with the sequencer as
// its tick handler and a table for each short loop the mixer plays (music/LoopTable.h).
#pragma once
#include "music/Module.h"

void PrepareForReplay(XmModule* module);
