/*
 * Renders a song offline into memory and measures the samples. RenderPass gathers the PCM through
 * a callback, then copies the rows and the loop target right after the render, as they come from
 * process-wide state. MeasureLevels needs only the samples.
 */
#include "tools/songgen/SongPass.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "music/MemStream.h"
#include "music/PassTracker.h"
#include "music/Player.h"
#include "music/SongRender.h"

namespace {

constexpr double FullScale = 32768.0;

}  // namespace

XmModule* LoadSongBytes(const std::vector<uint8_t>& bytes)
{
    return LoadModuleFromMemory(bytes.data(), int32_t(bytes.size()));
}

SongPass RenderPass(const std::vector<uint8_t>& song, double maxSeconds)
{
    SongPass pass;
    CSongRender render(LoadSongBytes(song), PlaybackRate);
    if (!render.Started())
        return pass;
    const int64_t limit = int64_t(maxSeconds * PlaybackRate);
    const RenderResult result
        = render.Render(limit, RenderLength::OnePass, [&pass](const int16_t* pcm, int32_t frames) {
              // A frame is a left and a right sample, hence twice as many values as frames.
              pass.pcm.insert(pass.pcm.end(), pcm, pcm + 2 * size_t(frames));
              return true;
          });
    pass.played = true;
    pass.complete = result.passEnded;
    pass.rows = PassRows();
    pass.loopsTo = PassLoopTarget();
    return pass;
}

SongLevels MeasureLevels(const std::vector<int16_t>& pcm)
{
    SongLevels levels;
    double sumOfSquares = 0.0;
    for (int16_t s : pcm) {
        // Widened before abs, so that -32768 gives 32768.
        levels.peak = std::max(levels.peak, std::abs(int32_t(s)));
        sumOfSquares += double(s) * double(s);
        if (s == INT16_MAX || s == INT16_MIN)
            ++levels.clipped;
    }
    const double rms = pcm.empty() ? 0.0 : std::sqrt(sumOfSquares / double(pcm.size()));
    // The floor of 1 keeps log10 away from zero: silence reads about -90.3 dB.
    levels.peakDb = 20.0 * std::log10(std::max(levels.peak, 1) / FullScale);
    levels.rmsDb = 20.0 * std::log10(std::max(rms, 1.0) / FullScale);
    return levels;
}
