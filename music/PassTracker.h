// Watches a song while it renders to find where one pass ends: the first tick that starts a
// row already played. Rows replayed by a running pattern loop are part of the song and do
// not count. One tracker at a time, like the player itself.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>
#include "music/Module.h"

using SongPosition = std::pair<int32_t, int32_t>;  // order position, row

// Starts watching by wrapping the module's tick handler. Call right after the player was
// reset (StartOfflineRender) and before the first frame: frames are counted from there.
void StartPassTracking(XmModule* module);
// Gives the module its own tick handler back.
void StopPassTracking(XmModule* module);

// Frame at which the pass ends (the first frame of the tick that replays a row), -1 while
// the pass goes on.
int64_t PassEndFrame();
// Every row started during the pass, in play order.
const std::vector<SongPosition>& PassRows();
// The row play came back to; {-1, -1} while the pass goes on.
SongPosition PassLoopTarget();
