// What an audio device wrote to a file (raw 16-bit stereo frames, or a WAV file), and its
// comparison with the built-in song as the offline renderer makes it.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "assets/Assets.h"
#include "base/ByteOrder.h"
#include "music/Loader.h"
#include "music/MemStream.h"
#include "music/OfflineRender.h"
#include "music/Player.h"

namespace playedaudio {

// The rest of the file from offset on, as interleaved 16-bit samples (whole frames only).
inline std::vector<int16_t> ReadFrames(const char* path, long offset = 0)
{
    std::vector<int16_t> samples;
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return samples;
    std::fseek(file, 0, SEEK_END);
    const long bytes = std::ftell(file) - offset;
    std::fseek(file, offset, SEEK_SET);
    samples.resize(bytes > 0 ? size_t(bytes / 4) * 2 : 0);
    const size_t read = std::fread(samples.data(), 4, samples.size() / 2, file);
    samples.resize(read * 2);
    std::fclose(file);
    return samples;
}

struct WavFile {
    uint32_t rate = 0;
    uint16_t channels = 0;
    uint16_t bits = 0;
    std::vector<int16_t> samples;  // everything after the data chunk's header
};

// Reads a WAV file's format and its data to the end of the file (a writer that was not closed
// may leave the data chunk's size unset). Empty samples when the file is no WAV file.
inline WavFile ReadWav(const char* path)
{
    WavFile wav;
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return wav;
    uint8_t riff[12];
    long dataOffset = -1;
    if (std::fread(riff, 1, 12, file) == 12 && std::memcmp(riff, "RIFF", 4) == 0
        && std::memcmp(riff + 8, "WAVE", 4) == 0) {
        uint8_t chunk[8];
        while (dataOffset < 0 && std::fread(chunk, 1, 8, file) == 8) {
            const uint32_t size = ReadLe32(chunk + 4);
            if (std::memcmp(chunk, "data", 4) == 0) {
                dataOffset = std::ftell(file);
            } else if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
                uint8_t format[16];
                if (std::fread(format, 1, 16, file) != 16)
                    break;
                wav.channels = ReadLe16(format + 2);
                wav.rate = ReadLe32(format + 4);
                wav.bits = ReadLe16(format + 14);
                std::fseek(file, long(size - 16 + (size & 1)), SEEK_CUR);
            } else {
                std::fseek(file, long(size + (size & 1)), SEEK_CUR);
            }
        }
    }
    std::fclose(file);
    if (dataOffset >= 0)
        wav.samples = ReadFrames(path, dataOffset);
    return wav;
}

inline size_t FirstSoundingFrame(const std::vector<int16_t>& samples)
{
    size_t i = 0;
    while (i < samples.size() && samples[i] == 0)
        ++i;
    return i / 2;
}

struct Comparison {
    bool songRendered = false;
    size_t leadFrames = 0;      // silence the device put before the song
    size_t comparedFrames = 0;  // frames after it, compared with the render
    size_t mismatches = 0;      // samples that differ
    size_t firstMismatch = SIZE_MAX;
};

// Lines the first sounding frame of what was played up with the first sounding frame of a
// render of the song and compares everything after it with the render, sample for sample, as
// far as both go. Silence after the last sounding frame is the device's, not the song's: Wine
// writes a period of it when the device is stopped.
inline Comparison CompareWithRender(const std::vector<int16_t>& played, const std::vector<int16_t>& rendered)
{
    Comparison c;
    const size_t playedStart = FirstSoundingFrame(played);
    const size_t renderedStart = FirstSoundingFrame(rendered);
    if (playedStart >= played.size() / 2 || renderedStart >= rendered.size() / 2 || renderedStart > playedStart)
        return c;
    c.songRendered = true;
    c.leadFrames = playedStart - renderedStart;
    const size_t lead = 2 * c.leadFrames;
    size_t playedEnd = played.size() & ~size_t(1);
    while (playedEnd > lead && played[playedEnd - 1] == 0 && played[playedEnd - 2] == 0)
        playedEnd -= 2;
    const size_t compared = std::min(playedEnd - lead, rendered.size()) & ~size_t(1);
    c.comparedFrames = compared / 2;
    for (size_t i = 0; i < compared; ++i) {
        if (played[lead + i] != rendered[i]) {
            ++c.mismatches;
            if (c.firstMismatch == SIZE_MAX)
                c.firstMismatch = i / 2;
        }
    }
    return c;
}

// The same against the built-in song as the offline renderer of this process makes it.
inline Comparison CompareWithSongRender(const std::vector<int16_t>& played)
{
    XmModule* module = LoadModuleFromMemory(SongModule().data, int32_t(SongModule().size));
    if (!module || !StartOfflineRender(module, PlaybackRate)) {
        FreeModule(module);
        return {};
    }
    std::vector<int16_t> rendered(played.size());
    RenderOffline(rendered.data(), int32_t(rendered.size() / 2));
    StopOfflineRender();
    FreeModule(module);
    return CompareWithRender(played, rendered);
}

}  // namespace playedaudio
