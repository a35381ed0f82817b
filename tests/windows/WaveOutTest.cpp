// The Windows wave-out device under Wine. Without a sound device it cannot be opened and the
// music runs silent; with Wine's ALSA output sent to a WAV file, what the device played must
// be the song exactly as the offline renderer makes it, in the format it was opened with.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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
#include "platform/windows/WaveOutCalls.h"
#undef FreeModule  // <windows.h>'s old name for FreeLibrary, not the player's FreeModule
#include "tests/support/PlaybackSupport.h"
#include "tests/support/PlayedAudio.h"

namespace {

constexpr int Rate = 44100;
constexpr size_t RingFrames = 100 * 884;  // 100 blocks of 20 ms

TEST(WaveOutWithoutDevice, MusicRunsSilent)
{
    WaveOutDevice* device = GetSystemWaveOutDevice();
    ASSERT_FALSE(device->Open(Rate)) << "this test needs Wine without a sound device";
    device->Close();  // harmless when nothing is open

    SetWaveOutDevice(device);
    {
        CMusic music;
        music.Load(SongModule().data, int32_t(SongModule().size));
        EXPECT_FALSE(music.Play());
        EXPECT_FALSE(PlaybackRunning());
        EXPECT_EQ(pcmRing, nullptr);
        EXPECT_EQ(mixBuffer, nullptr);
    }
    SetWaveOutDevice(nullptr);
}

// The largest position the device has reported to the playback thread, in bytes: the
// to-file test plays until the device has got this far, however slowly a loaded machine lets
// it go, rather than for a time.
std::atomic<uint32_t> reportedPosition{0};
MMRESULT(WINAPI* systemGetPosition)(HWAVEOUT, LPMMTIME, UINT) = nullptr;

MMRESULT WINAPI TrackedGetPosition(HWAVEOUT device, LPMMTIME time, UINT size)
{
    const MMRESULT result = systemGetPosition(device, time, size);
    if (result == MMSYSERR_NOERROR && time->wType == TIME_BYTES)
        reportedPosition = std::max(reportedPosition.load(), uint32_t(time->u.cb));
    return result;
}

bool FileExists(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file)
        std::fclose(file);
    return file != nullptr;
}

// QUILL_PLAYED_FILE names the file Wine's ALSA output writes (set up by the test's HOME), at a
// real device's pace; it appears once the device is closed and the stream has ended.
TEST(WaveOutToFile, PlaysTheOfflineRenderBitForBit)
{
    const char* path = std::getenv("QUILL_PLAYED_FILE");
    ASSERT_NE(path, nullptr);
    std::remove(path);  // a file left by an earlier run would be read as this one's

    // A lap of the ring and a second more: every block refilled at least once.
    constexpr uint32_t PlayedBytes = uint32_t(RingFrames + Rate) * 4;
    systemGetPosition = waveOutCalls.getPosition;
    waveOutCalls.getPosition = TrackedGetPosition;
    WaveOutDevice* device = GetSystemWaveOutDevice();
    SetWaveOutDevice(device);
    {
        CMusic music;
        music.Load(SongModule().data, int32_t(SongModule().size));
        ASSERT_TRUE(music.Play()) << "no sound device: is the ALSA file output set up?";
        EXPECT_TRUE(WaitFor([] { return reportedPosition >= PlayedBytes; }, std::chrono::seconds(40)))
            << "the device played " << reportedPosition << " bytes in 40 s";
    }  // stops playback and closes the device
    SetWaveOutDevice(nullptr);
    waveOutCalls.getPosition = systemGetPosition;
    ASSERT_TRUE(WaitFor([path] { return FileExists(path); })) << "the output did not end: " << path;

    // Wine's ALSA output writes a WAV file: the format the device was opened with.
    const playedaudio::WavFile played = playedaudio::ReadWav(path);
    EXPECT_EQ(played.rate, uint32_t(Rate));
    EXPECT_EQ(played.channels, 2);
    EXPECT_EQ(played.bits, 16);
    // Wine may put silence before the song: the first sounding frames are lined up.
    const playedaudio::Comparison c = playedaudio::CompareWithSongRender(played.samples);
    ASSERT_TRUE(c.songRendered) << "nothing that begins like the song was played";
    EXPECT_GT(c.comparedFrames, RingFrames + Rate / 2)
        << "the device played less than one lap of the ring and a half second";
    EXPECT_EQ(c.mismatches, 0u) << "first different frame " << c.firstMismatch << " of " << c.comparedFrames;
    std::printf("compared %zu frames (%.1f s) after %zu frames of leading silence\n", c.comparedFrames,
                double(c.comparedFrames) / Rate, c.leadFrames);

    // The same frames as xmrender renders them on Linux, whose C runtime and maths library are
    // not these: the sound is the same on every platform. QUILL_LINUX_RENDER names that render.
    const char* linuxPath = std::getenv("QUILL_LINUX_RENDER");
    ASSERT_NE(linuxPath, nullptr);
    const playedaudio::WavFile linuxRender = playedaudio::ReadWav(linuxPath);
    ASSERT_EQ(linuxRender.rate, uint32_t(Rate)) << linuxPath << " is no render at the device's rate";
    const playedaudio::Comparison l = playedaudio::CompareWithRender(played.samples, linuxRender.samples);
    ASSERT_TRUE(l.songRendered) << "what was played does not begin like the Linux render";
    EXPECT_GT(l.comparedFrames, RingFrames + Rate / 2) << "the Linux render is shorter than one lap and a half second";
    EXPECT_EQ(l.mismatches, 0u) << "first frame unlike the Linux render: " << l.firstMismatch << " of "
                                << l.comparedFrames;
}

// A stop stops the device, takes the ring back and closes the device, so that a second start in
// the same process opens it again; a device still marked as holding the ring would leak it and
// its handle and refuse the next start.
TEST(WaveOutRestart, StartsAgainAfterAStop)
{
    WaveOutDevice* device = GetSystemWaveOutDevice();
    SetWaveOutDevice(device);
    XmModule* module = LoadModuleFromMemory(SongModule().data, int32_t(SongModule().size));
    ASSERT_NE(module, nullptr);
    for (int start = 1; start <= 2; ++start) {
        ASSERT_TRUE(StartPlayback(module)) << "start " << start << ": no sound device, or the first stop kept it";
        EXPECT_TRUE(device->HoldsRing()) << "start " << start;
        platform::Sleep(200);  // a few polling rounds
        EXPECT_TRUE(StopPlayback(module));
        EXPECT_FALSE(device->HoldsRing()) << "start " << start << ": the stop left the ring with the device";
        EXPECT_FALSE(PlaybackRunning());
    }
    FreeModule(module);
    SetWaveOutDevice(nullptr);
}

}  // namespace
