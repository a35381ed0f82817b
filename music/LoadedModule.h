// A loaded module's life around its parse: set up for the replay after parsing, with the
// sequencer as its tick handler and a table for each short loop the mixer plays
// (music/LoopTable.h); freed with everything it owns at the end.
#pragma once
#include "music/Module.h"

void PrepareForReplay(XmModule* module);

// Frees the module and everything it owns. False for a null module, and for the module being
// played, which is left alone: stop it first (CMusic does).
bool FreeModule(XmModule* module);
