#include "bench/compare/Renders.h"

#include <algorithm>
#include <xmp.h>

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
    constexpr int BytesPerFrame = 4;
    constexpr int LoopForever = 0;
    constexpr int FullSeparation = 100;  // libxmp narrows the stereo image by default
    std::vector<int16_t> pcm(size_t(frames) * 2);
    xmp_context context = xmp_create_context();
    if (!context)
        return {};
    bool ok = xmp_load_module_from_memory(context, song.data(), long(song.size())) == 0;
    const bool loaded = ok;
    if (ok && xmp_start_player(context, CompareRate, 0) == 0) {
        xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
        xmp_set_player(context, XMP_PLAYER_MIX, FullSeparation);
        for (int64_t done = 0; ok && done < frames;) {
            const int32_t n = int32_t(std::min<int64_t>(ChunkFrames, frames - done));
            ok = xmp_play_buffer(context, &pcm[size_t(done) * 2], n * BytesPerFrame, LoopForever) == 0;
            done += n;
        }
        xmp_end_player(context);
    } else {
        ok = false;
    }
    if (loaded)
        xmp_release_module(context);
    xmp_free_context(context);
    if (!ok)
        pcm.clear();
    return pcm;
}
