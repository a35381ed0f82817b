/*
 * Puts a wrapper in place of the module's tick handler and records each row as it starts. The
 * first row repeated outside a pattern loop ends the pass, after which no more rows are recorded.
 * Frame positions are sums of tick lengths.
 */
#include "music/PassTracker.h"
#include <algorithm>
#include <set>
#include "music/Channel.h"

namespace {

struct PassState {
    XmTickHandler tick = nullptr;  // the module's own handler
    std::set<SongPosition> seen;
    std::vector<SongPosition> rows;
    SongPosition loopTarget{-1, -1};
    int64_t tickStartFrame = 0;
    int64_t endFrame = -1;
};

PassState state;

bool PatternLoopRunning(const XmModule* module)
{
    const int channels = std::clamp<int>(module->channelCount, 0, MaxChannels);
    return std::any_of(xmChannels, xmChannels + channels, [](const XmChannel& c) { return c.loopCounter != 0; });
}

void TrackedTick(XmModule* module)
{
    // Read first, because the handler advances tick.
    const bool rowStart = module->tick == 0;
    // Taken before the row: the loop's last row itself ends the loop.
    const bool loopRunning = PatternLoopRunning(module);
    state.tick(module);
    if (rowStart && state.endFrame < 0) {
        // Read after the handler, which moves to the new row on tick 0.
        const SongPosition here{module->orderPosition, module->row};
        if (state.seen.insert(here).second) {
            state.rows.push_back(here);
        } else if (!loopRunning) {
            state.loopTarget = here;
            state.endFrame = state.tickStartFrame;
        }
    }
    // Added last, so a tick length the handler changes counts for this very tick.
    state.tickStartFrame += module->samplesPerTick;
}

}  // namespace

void StartPassTracking(XmModule* module)
{
    // Stop before starting again on the same module, or TrackedTick would be saved as its own
    // handler.
    state = PassState{};
    state.tick = module->tickHandler;
    module->tickHandler = TrackedTick;
}

void StopPassTracking(XmModule* module)
{
    if (module->tickHandler == TrackedTick)
        module->tickHandler = state.tick;
}

int64_t PassEndFrame()
{
    return state.endFrame;
}

const std::vector<SongPosition>& PassRows()
{
    return state.rows;
}

SongPosition PassLoopTarget()
{
    return state.loopTarget;
}
