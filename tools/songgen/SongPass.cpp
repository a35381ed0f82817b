#include "tools/songgen/SongPass.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "music/Loader.h"
#include "music/MemStream.h"
#include "music/Mixer.h"
#include "music/OfflineRender.h"
#include "music/Stream.h"

namespace {

constexpr double FullScale = 32768.0;
constexpr int32_t ChunkFrames = 4096;

// The row bookkeeping of the pass being rendered, kept by the tick handler below.
struct PassTracker {
    XmTickHandler tick = nullptr;  // the module's own handler
    SongPass* pass = nullptr;
    std::set<SongPosition> seen;
    int64_t tickStartFrame = 0;
    int64_t endFrame = -1;  // where the pass ends, -1 until known
};

PassTracker tracker;

void TrackedTick(XmModule* module) {
    const bool rowStart = module->tick == 0;
    tracker.tick(module);
    if (rowStart && tracker.endFrame < 0) {
        const SongPosition here{module->orderPosition, module->row};
        if (tracker.seen.insert(here).second) {
            tracker.pass->rows.push_back(here);
        } else {
            tracker.pass->loopsTo = here;
            tracker.endFrame = tracker.tickStartFrame;
        }
    }
    tracker.tickStartFrame += module->samplesPerTick;
}

}  // namespace

XmModule* LoadSongBytes(const std::vector<uint8_t>& bytes) {
    return LoadModuleFromMemory(bytes.data(), int32_t(bytes.size()));
}

SongPass RenderPass(XmModule* module, double maxSeconds) {
    SongPass pass;
    if (!StartOfflineRender(module)) return pass;
    tracker = PassTracker{module->tickHandler, &pass, {}, 0, -1};
    module->tickHandler = TrackedTick;

    const int64_t limit = int64_t(maxSeconds * outputRate);
    std::vector<int16_t> chunk(2 * size_t(ChunkFrames));
    int64_t frames = 0;
    while (tracker.endFrame < 0 && frames < limit) {
        RenderOffline(chunk.data(), ChunkFrames);
        pass.pcm.insert(pass.pcm.end(), chunk.begin(), chunk.end());
        frames += ChunkFrames;
    }
    pass.complete = tracker.endFrame >= 0;
    const int64_t end = pass.complete ? tracker.endFrame : std::min(frames, limit);
    pass.pcm.resize(2 * size_t(end));

    module->tickHandler = tracker.tick;
    StopOfflineRender();
    tracker = PassTracker{};
    return pass;
}

SongLevels MeasureLevels(const std::vector<int16_t>& pcm) {
    SongLevels levels;
    double sumOfSquares = 0.0;
    for (int16_t s : pcm) {
        levels.peak = std::max(levels.peak, std::abs(int32_t(s)));
        sumOfSquares += double(s) * double(s);
        if (s == INT16_MAX || s == INT16_MIN) ++levels.clipped;
    }
    const double rms = pcm.empty() ? 0.0 : std::sqrt(sumOfSquares / double(pcm.size()));
    levels.peakDb = 20.0 * std::log10(std::max(levels.peak, 1) / FullScale);
    levels.rmsDb = 20.0 * std::log10(std::max(rms, 1.0) / FullScale);
    return levels;
}
