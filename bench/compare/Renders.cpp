#include "bench/compare/Renders.h"

#include <algorithm>

#include "bench/support/LibxmpSession.h"
#include "music/Loader.h"
#include "music/Mixer.h"
#include "tools/songgen/SongPass.h"

OurRender RenderOursOnePass(const std::vector<uint8_t>& song, double maxSeconds)
{
    OurRender render;
    outputRate = CompareRate;
    XmModule* module = LoadSongBytes(song);
    if (!module)
        return render;
    SongPass pass = RenderPass(module, maxSeconds);
    FreeModule(module);
    render.pcm = std::move(pass.pcm);
    render.complete = pass.complete;
    return render;
}

std::vector<int16_t> RenderLibxmp(const std::vector<uint8_t>& song, int64_t frames)
{
    constexpr int32_t ChunkFrames = 4096;
    std::vector<int16_t> pcm(size_t(frames) * 2);
    CLibxmpSession libxmp(song, CompareRate);
    if (!libxmp.Started())
        return {};
    libxmp.SetFullSeparation();
    for (int64_t done = 0; done < frames;) {
        const int32_t n = int32_t(std::min<int64_t>(ChunkFrames, frames - done));
        if (!libxmp.Play(&pcm[size_t(done) * 2], n))
            return {};
        done += n;
    }
    return pcm;
}
