// libxmp as a peer: used only through its public API, as a black box.
#include "bench/player/Players.h"

#include <algorithm>

#ifdef QUILL_HAVE_LIBXMP
#include <xmp.h>

bool LibxmpAvailable()
{
    return true;
}

RenderRun RenderWithLibxmp(const std::vector<uint8_t>& song, int64_t frames, bool hashOutput)
{
    constexpr int BytesPerFrame = 4;  // 16-bit stereo
    constexpr int LoopForever = 0;
    std::vector<int16_t> pcm(size_t(RenderChunkFrames) * 2);
    RenderRun run;
    run.hash = HashStart;
    const double start = CpuSeconds();
    xmp_context context = xmp_create_context();
    if (!context)
        return run;
    const bool loaded = xmp_load_module_from_memory(context, song.data(), long(song.size())) == 0;
    bool ok = loaded;
    if (ok && xmp_start_player(context, RenderRate, 0) == 0) {
        xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
        for (int64_t done = 0; ok && done < frames;) {
            const int32_t n = int32_t(std::min<int64_t>(RenderChunkFrames, frames - done));
            ok = xmp_play_buffer(context, pcm.data(), n * BytesPerFrame, LoopForever) == 0;
            if (hashOutput)
                run.hash = HashPcm(run.hash, pcm.data(), size_t(2 * n));
            done += n;
        }
        xmp_end_player(context);
    } else {
        ok = false;
    }
    if (loaded)
        xmp_release_module(context);
    xmp_free_context(context);
    run.cpuSeconds = CpuSeconds() - start;
    run.ok = ok;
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
