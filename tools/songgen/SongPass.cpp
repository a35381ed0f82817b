#include "tools/songgen/SongPass.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "music/Loader.h"
#include "music/MemStream.h"
#include "music/Mixer.h"
#include "music/OfflineRender.h"
#include "music/PassTracker.h"

namespace {

constexpr double FullScale = 32768.0;
constexpr int32_t ChunkFrames = 4096;

}  // namespace

XmModule* LoadSongBytes(const std::vector<uint8_t>& bytes)
{
    return LoadModuleFromMemory(bytes.data(), int32_t(bytes.size()));
}

SongPass RenderPass(XmModule* module, double maxSeconds)
{
    SongPass pass;
    if (!StartOfflineRender(module))
        return pass;
    StartPassTracking(module);

    const int64_t limit = int64_t(maxSeconds * outputRate);
    std::vector<int16_t> chunk(2 * size_t(ChunkFrames));
    int64_t frames = 0;
    while (PassEndFrame() < 0 && frames < limit) {
        RenderOffline(chunk.data(), ChunkFrames);
        pass.pcm.insert(pass.pcm.end(), chunk.begin(), chunk.end());
        frames += ChunkFrames;
    }
    pass.complete = PassEndFrame() >= 0;
    const int64_t end = pass.complete ? PassEndFrame() : std::min(frames, limit);
    pass.pcm.resize(2 * size_t(end));
    pass.rows = PassRows();
    pass.loopsTo = PassLoopTarget();

    StopPassTracking(module);
    StopOfflineRender();
    return pass;
}

SongLevels MeasureLevels(const std::vector<int16_t>& pcm)
{
    SongLevels levels;
    double sumOfSquares = 0.0;
    for (int16_t s : pcm) {
        levels.peak = std::max(levels.peak, std::abs(int32_t(s)));
        sumOfSquares += double(s) * double(s);
        if (s == INT16_MAX || s == INT16_MIN)
            ++levels.clipped;
    }
    const double rms = pcm.empty() ? 0.0 : std::sqrt(sumOfSquares / double(pcm.size()));
    levels.peakDb = 20.0 * std::log10(std::max(levels.peak, 1) / FullScale);
    levels.rmsDb = 20.0 * std::log10(std::max(rms, 1.0) / FullScale);
    return levels;
}
