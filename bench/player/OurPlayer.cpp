#include <algorithm>
#include <ctime>

#include "bench/player/Players.h"
#include "music/Loader.h"
#include "music/MemStream.h"
#include "music/Mixer.h"
#include "music/OfflineRender.h"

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
        const uint16_t v = uint16_t(pcm[i]);
        hash = (hash ^ (v & 0xFF)) * Prime;
        hash = (hash ^ (v >> 8)) * Prime;
    }
    return hash;
}

RenderRun RenderWithOurs(const std::vector<uint8_t>& song, int64_t frames, bool hashOutput)
{
    std::vector<int16_t> pcm(size_t(RenderChunkFrames) * 2);
    RenderRun run;
    run.hash = HashStart;
    const double start = CpuSeconds();
    outputRate = RenderRate;
    XmModule* module = LoadModuleFromMemory(song.data(), int32_t(song.size()));
    if (!module)
        return run;
    if (!StartOfflineRender(module)) {
        FreeModule(module);
        return run;
    }
    for (int64_t done = 0; done < frames;) {
        const int32_t n = int32_t(std::min<int64_t>(RenderChunkFrames, frames - done));
        RenderOffline(pcm.data(), n);
        if (hashOutput)
            run.hash = HashPcm(run.hash, pcm.data(), size_t(2 * n));
        done += n;
    }
    StopOfflineRender();
    FreeModule(module);
    run.cpuSeconds = CpuSeconds() - start;
    run.ok = true;
    return run;
}
