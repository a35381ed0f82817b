// The Windows wave-out device under Wine. Without a sound device it cannot be opened and the
// music runs silent; with Wine's ALSA output sent to a file, what the device played must be
// the song exactly as the offline renderer makes it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "assets/Assets.h"
#include "music/Loader.h"
#include "music/MemStream.h"
#include "music/Mixer.h"
#include "music/Music.h"
#include "music/OfflineRender.h"
#include "music/Output.h"
#include "platform/Thread.h"
#include "platform/WaveOutDevice.h"

namespace {

constexpr int Rate = 44100;
constexpr int FrameBytes = 4;

TEST(WaveOutWithoutDevice, MusicRunsSilent)
{
    WaveOutDevice* device = GetSystemWaveOutDevice();
    ASSERT_FALSE(device->Open(Rate)) << "this test needs Wine without a sound device";
    device->Close();  // harmless when nothing is open

    SetWaveOutDevice(device);
    {
        CMusic music;
        music.Load(SongModule.data, int32_t(SongModule.size));
        EXPECT_FALSE(music.Play());
        EXPECT_FALSE(PlaybackRunning());
        EXPECT_EQ(pcmRing, nullptr);
        EXPECT_EQ(mixBuffer, nullptr);
    }
    SetWaveOutDevice(nullptr);
}

std::vector<int16_t> ReadFrames(const char* path)
{
    std::vector<int16_t> samples;
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return samples;
    std::fseek(file, 0, SEEK_END);
    const long bytes = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    samples.resize(size_t(bytes / FrameBytes) * 2);
    const size_t read = std::fread(samples.data(), FrameBytes, samples.size() / 2, file);
    samples.resize(read * 2);
    std::fclose(file);
    return samples;
}

size_t FirstSoundingFrame(const std::vector<int16_t>& samples)
{
    size_t i = 0;
    while (i < samples.size() && samples[i] == 0)
        ++i;
    return i / 2;
}

// QUILL_PLAYED_FILE names the file Wine's ALSA output writes (set up by the test's HOME).
TEST(WaveOutToFile, PlaysTheOfflineRenderBitForBit)
{
    const char* path = std::getenv("QUILL_PLAYED_FILE");
    ASSERT_NE(path, nullptr);
    WaveOutDevice* device = GetSystemWaveOutDevice();
    SetWaveOutDevice(device);
    {
        CMusic music;
        music.Load(SongModule.data, int32_t(SongModule.size));
        ASSERT_TRUE(music.Play()) << "no sound device: is the ALSA file output set up?";
        platform::Sleep(3000);  // the ring's first lap plus refilled blocks
    }                           // stops playback and closes the device
    SetWaveOutDevice(nullptr);

    const std::vector<int16_t> played = ReadFrames(path);
    const size_t playedStart = FirstSoundingFrame(played);
    ASSERT_LT(playedStart, played.size() / 2) << "nothing was played";

    XmModule* module = LoadModuleFromMemory(SongModule.data, int32_t(SongModule.size));
    ASSERT_NE(module, nullptr);
    std::vector<int16_t> rendered(played.size());
    ASSERT_TRUE(StartOfflineRender(module, PlaybackRate));
    RenderOffline(rendered.data(), int32_t(rendered.size() / 2));
    StopOfflineRender();
    FreeModule(module);

    // Wine may put silence before the song: line the first sounding frames up.
    const size_t renderedStart = FirstSoundingFrame(rendered);
    ASSERT_LE(renderedStart, playedStart);
    const size_t lead = (playedStart - renderedStart) * 2;
    const size_t compared = played.size() - lead;
    size_t mismatches = 0, firstMismatch = SIZE_MAX;
    for (size_t i = 0; i < compared; ++i) {
        if (played[lead + i] != rendered[i]) {
            ++mismatches;
            if (firstMismatch == SIZE_MAX)
                firstMismatch = i / 2;
        }
    }
    EXPECT_GT(compared / 2, size_t(2 * Rate)) << "the device played less than two seconds";
    EXPECT_EQ(mismatches, 0u) << "first different frame " << firstMismatch << " of " << compared / 2;
    std::printf("compared %zu frames (%.1f s) after %zu frames of leading silence\n", compared / 2,
                double(compared / 2) / Rate, lead / 2);
}

}  // namespace
