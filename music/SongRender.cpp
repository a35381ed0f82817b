/*
 * Renders a song into a sink chunk by chunk, up to a frame limit or the end of one pass. The
 * constructor starts the offline render; the destructor ends it and frees the module, which it
 * does even when the start failed.
 */
#include "music/SongRender.h"

#include <algorithm>
#include <vector>

#include "music/Loader.h"
#include "music/OfflineRender.h"
#include "music/PassTracker.h"

CSongRender::CSongRender(XmModule* module, int32_t rate) : module(module), started(StartOfflineRender(module, rate)) { }

CSongRender::~CSongRender()
{
    if (started) {
        // Changes nothing after a finished Render; it matters when the sink throws and leaves the
        // wrapper in place.
        StopPassTracking(module);
        StopOfflineRender();
    }
    FreeModule(module);
}

RenderResult CSongRender::Render(int64_t limitFrames, RenderLength length, const RenderSink& sink)
{
    RenderResult result;
    if (!started)
        return result;
    const bool onePass = length == RenderLength::OnePass;
    if (onePass)
        StartPassTracking(module);  // right after the reset: frames count from the song's start
    std::vector<int16_t> chunk(2 * size_t(SongRenderChunkFrames));
    while (result.frames < limitFrames) {
        const auto frames = int32_t(std::min<int64_t>(SongRenderChunkFrames, limitFrames - result.frames));
        RenderOffline(chunk.data(), frames);
        // The player mixes whole blocks, so the pass may end beyond this chunk's frames.
        const int64_t passEnd = onePass ? PassEndFrame() : -1;
        // After 4096 frames, with the pass ending at 5000, a further 4096-frame chunk keeps 904.
        const int32_t keep = passEnd < 0 ? frames : int32_t(std::clamp<int64_t>(passEnd - result.frames, 0, frames));
        // A pass that ends exactly where the chunk begins keeps nothing, and the sink is not
        // called.
        if (keep > 0 && !sink(chunk.data(), keep)) {
            result.sinkStopped = true;
            break;
        }
        result.frames += keep;
        if (passEnd >= 0 && result.frames >= passEnd) {
            result.passEnded = true;
            break;
        }
    }
    if (onePass)
        StopPassTracking(module);
    return result;
}
