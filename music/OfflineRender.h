// Renders a module without a device or a thread, through the same FillBlock path the
// playback thread uses: the samples are exactly those the device would have been given.
#pragma once
#include <cstdint>

#include "music/Module.h"

// Resets the player exactly like StartPlayback (ending any playback first), at rate frames
// per second, but opens no device, prefills nothing and starts no thread. False for a null
// module, a rate outside MinOutputRate..MaxOutputRate (music/Player.h) or no memory.
bool StartOfflineRender(XmModule* module, int32_t rate);
// Writes the next frames as interleaved 16-bit stereo; any count. Silence when no offline
// render is running.
void RenderOffline(int16_t* out, int32_t frames);
// Frees what StartOfflineRender set up.
void StopOfflineRender();
