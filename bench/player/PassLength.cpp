#include "bench/player/PassLength.h"

#include <algorithm>
#include <set>
#include <utility>

#include "music/Channel.h"
#include "music/Loader.h"
#include "music/MemStream.h"
#include "music/OfflineRender.h"
#include "music/Sequencer.h"
#include "music/Stream.h"

namespace {

constexpr int32_t ChunkFrames = 4096;

std::set<std::pair<int32_t, int32_t>> visitedRows;
int64_t tickStartFrame = 0;
int64_t passEndFrame = -1;

bool PatternLoopRunning(const XmModule* module) {
    const int channels = std::clamp<int>(module->channelCount, 0, MaxChannels);
    return std::any_of(xmChannels, xmChannels + channels, [](const XmChannel& c) { return c.loopCounter != 0; });
}

// Plays the tick and notes where a row already played starts again.
void TrackedTick(XmModule* module) {
    const bool rowStart = module->tick == 0;
    const bool loopRunning = PatternLoopRunning(module);  // before the row: its last row ends the loop
    SequencerTick(module);
    if (rowStart && passEndFrame < 0) {
        const bool seen = !visitedRows.insert({module->orderPosition, module->row}).second;
        if (seen && !loopRunning) passEndFrame = tickStartFrame;
    }
    tickStartFrame += module->samplesPerTick;
}

}  // namespace

int64_t PassFrames(const std::vector<uint8_t>& song, int64_t limitFrames) {
    RegisterStreamCallbacks(MemOpen, MemClose, MemRead, MemSeek, MemTell);
    memSize = int32_t(song.size());
    XmModule* module = LoadModule(song.data());
    if (!module) return -1;
    if (!StartOfflineRender(module)) {
        FreeModule(module);
        return -1;
    }
    module->tickHandler = TrackedTick;
    visitedRows.clear();
    tickStartFrame = 0;
    passEndFrame = -1;

    std::vector<int16_t> pcm(size_t(ChunkFrames) * 2);
    for (int64_t rendered = 0; passEndFrame < 0 && rendered < limitFrames; rendered += ChunkFrames)
        RenderOffline(pcm.data(), ChunkFrames);
    StopOfflineRender();
    FreeModule(module);
    return passEndFrame >= 0 && passEndFrame <= limitFrames ? passEndFrame : -1;
}
