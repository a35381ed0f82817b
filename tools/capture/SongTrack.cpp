#include "tools/capture/SongTrack.h"
#include <sndfile.h>
#include "assets/Assets.h"
#include "music/Loader.h"
#include "music/MemStream.h"
#include "music/OfflineRender.h"

std::vector<int16_t> RenderSongTrack(int64_t frames)
{
    XmModule* module = LoadModuleFromMemory(SongModule.data, static_cast<int32_t>(SongModule.size));
    if (!module || !StartOfflineRender(module)) {
        FreeModule(module);
        return {};
    }
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * 2);
    constexpr int32_t chunk = 1 << 16;
    for (int64_t done = 0; done < frames; done += chunk) {
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(chunk, frames - done));
        RenderOffline(&pcm[static_cast<size_t>(done) * 2], n);
    }
    StopOfflineRender();
    FreeModule(module);
    return pcm;
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& pcm, std::string& error)
{
    SF_INFO info{};
    info.samplerate = outputRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        error = sf_strerror(nullptr);
        return false;
    }
    const sf_count_t frames = static_cast<sf_count_t>(pcm.size() / 2);
    bool written = sf_writef_short(file, pcm.data(), frames) == frames;
    if (!written)
        error = sf_strerror(file);
    if (sf_close(file) != 0 && written) {
        written = false;
        error = "the file could not be completed";
    }
    return written;
}
