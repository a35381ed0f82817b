// libxmp as a peer: used only through its public API, as a black box.
#include "bench/player/Players.h"

#include <algorithm>

#ifdef QUILL_HAVE_LIBXMP
#include "bench/support/LibxmpSession.h"

bool LibxmpAvailable()
{
    return true;
}

RenderRun RenderWithLibxmp(const std::vector<uint8_t>& song, int64_t frames, bool hashOutput)
{
    std::vector<int16_t> pcm(size_t(SongRenderChunkFrames) * 2);
    RenderRun run;
    run.hash = HashStart;
    const double start = CpuSeconds();
    {
        // Loading and releasing the song are timed with the rendering, as they are for ours.
        CLibxmpSession libxmp(song, PlaybackRate);
        bool ok = libxmp.Started();
        for (int64_t done = 0; ok && done < frames;) {
            const int32_t n = int32_t(std::min<int64_t>(SongRenderChunkFrames, frames - done));
            ok = libxmp.Play(pcm.data(), n);
            if (hashOutput)
                run.hash = HashPcm(run.hash, pcm.data(), size_t(2 * n));
            done += n;
        }
        run.ok = ok;
    }
    run.cpuSeconds = CpuSeconds() - start;
    return run;
}

#else

bool LibxmpAvailable()
{
    return false;
}

RenderRun RenderWithLibxmp(const std::vector<uint8_t>&, int64_t, bool)
{
    return {};
}

#endif
