// The XM reader: fills an XmModule from a stream, converting everything the replay needs
// (unpacked cells, delta-decoded 16-bit PCM with a guard sample, loops in samples).
#pragma once
#include "music/LoadedModule.h"
#include "music/Module.h"
#include "music/Stream.h"

// Opens a stream on data, parses it, closes the stream and prepares the module for the replay
// (PrepareForReplay); null when the stream cannot be opened or the data is not a playable XM
// file. FreeModule frees it.
XmModule* LoadModule(const void* data);
// Fills a zeroed module from the stream; false when the file cannot be played.
bool ParseModule(XmModule* module, StreamFile* file);
