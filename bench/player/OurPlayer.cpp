/*
 * Renders a song from its bytes with our player, measuring process CPU time around a scope that
 * owns the render, and can hash the output chunk by chunk.
 */
#include <ctime>

#include "bench/player/Players.h"
#include "music/MemStream.h"

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

uint64_t HashPcm(uint64_t hash, const int16_t* pcm, size_t samples)
{
    constexpr uint64_t Prime = 0x100000001b3ull;
    for (size_t i = 0; i < samples; ++i) {
        // Bytes are taken by value, low one first, so the hash does not depend on the machine's
        // byte order: -2 gives 0xFE, then 0xFF.
        const uint16_t v = uint16_t(pcm[i]);
        hash = (hash ^ (v & 0xFF)) * Prime;
        hash = (hash ^ (v >> 8)) * Prime;
    }
    return hash;
}

RenderRun RenderWithOurs(const std::vector<uint8_t>& song, int64_t frames, bool hashOutput)
{
    RenderRun run;
    run.hash = HashStart;
    const double start = CpuSeconds();
    {
        // Loading and freeing the song are timed with the rendering, as they are for libxmp.
        CSongRender render(LoadModuleFromMemory(song.data(), int32_t(song.size())), PlaybackRate);
        // Leaves ok false and the time zero.
        if (!render.Started())
            return run;
        render.Render(frames, RenderLength::Limit, [&run, hashOutput](const int16_t* pcm, int32_t n) {
            // n counts stereo frames, hence two values for each.
            if (hashOutput)
                run.hash = HashPcm(run.hash, pcm, size_t(2 * n));
            return true;
        });
    }
    run.cpuSeconds = CpuSeconds() - start;
    run.ok = true;
    return run;
}
