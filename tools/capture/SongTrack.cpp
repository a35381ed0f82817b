/*
 * Plays the built-in module into memory and stores such samples on disk through libsndfile. Both
 * halves share one layout, interleaved stereo at PlaybackRate, so the vector from the first can go
 * to the second unchanged.
 */
#include "tools/capture/SongTrack.h"
#include <sndfile.h>
#include "assets/Assets.h"
#include "music/MemStream.h"
#include "music/SongRender.h"

std::vector<int16_t> RenderSongTrack(int64_t frames)
{
    std::vector<int16_t> pcm;
    pcm.reserve(static_cast<size_t>(frames) * 2);
    CSongRender render(LoadModuleFromMemory(SongModule().data, static_cast<int32_t>(SongModule().size)), PlaybackRate);
    render.Render(frames, RenderLength::Limit, [&pcm](const int16_t* chunk, int32_t n) {
        // n counts stereo frames, so a chunk holds 2 * n samples.
        pcm.insert(pcm.end(), chunk, chunk + 2 * static_cast<size_t>(n));
        return true;
    });
    return pcm;
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& pcm, std::string& error)
{
    SF_INFO info{};
    info.samplerate = PlaybackRate;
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
    // The file is closed after a failed write too, and the first error message is kept.
    if (sf_close(file) != 0 && written) {
        written = false;
        error = "the file could not be completed";
    }
    return written;
}
