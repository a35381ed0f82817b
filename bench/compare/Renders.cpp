/*
 * Renders a song through two players into buffers of the same layout. Our pass runs first in
 * song_compare, because its length decides how many frames are asked of libxmp.
 */
#include "bench/compare/Renders.h"

#include <algorithm>

#include "bench/support/LibxmpSession.h"
#include "music/MemStream.h"
#include "music/SongRender.h"

OurRender RenderOursOnePass(const std::vector<uint8_t>& song, double maxSeconds)
{
    OurRender render;
    CSongRender ours(LoadModuleFromMemory(song.data(), int32_t(song.size())), CompareRate);
    const RenderResult pass = ours.Render(int64_t(maxSeconds * CompareRate), RenderLength::OnePass,
                                          [&render](const int16_t* pcm, int32_t frames) {
                                              // A frame is two samples, left and right, hence the
                                              // factor 2.
                                              render.pcm.insert(render.pcm.end(), pcm, pcm + 2 * size_t(frames));
                                              return true;
                                          });
    render.complete = pass.passEnded;
    return render;
}

std::vector<int16_t> RenderLibxmp(const std::vector<uint8_t>& song, int64_t frames)
{
    std::vector<int16_t> pcm(size_t(frames) * 2);
    CLibxmpSession libxmp(song, CompareRate);
    if (!libxmp.Started())
        return {};
    libxmp.SetFullSeparation();
    for (int64_t done = 0; done < frames;) {
        // The last chunk is cut to what remains, so Play never writes past the buffer.
        const int32_t n = int32_t(std::min<int64_t>(SongRenderChunkFrames, frames - done));
        if (!libxmp.Play(&pcm[size_t(done) * 2], n))
            return {};
        // Reached only after a successful chunk; a failure discards the whole render, so a partial
        // one is never returned.
        done += n;
    }
    return pcm;
}
