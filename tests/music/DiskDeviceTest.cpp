// The system's audio device with SDL's disk driver, which writes what the device is handed to
// a file at the pace of a real device. After its leading silence that is the song exactly as
// the offline renderer makes it: the format, the ring's read position and the refills all
// show there. A short playback comes first, so the second one must start its ring afresh.
// The file cannot show the sample format (SDL writes whatever format was asked for), so the
// test also records what the device asked SDL for.
#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "music/Music.h"
#include "platform/Thread.h"
#include "tests/support/PlaybackSupport.h"
#include "tests/support/PlayedAudio.h"

namespace {
SDL_AudioSpec askedFormat{};  // what the last device opened was asked to play
}  // namespace

// Stands in for SDL's own: notes the format asked for, then opens the device with SDL.
extern "C" SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int isCapture, const SDL_AudioSpec* desired,
                                                 SDL_AudioSpec* obtained, int allowedChanges)
{
    using Open = SDL_AudioDeviceID (*)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int);
    static const auto sdlOpen = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "SDL_OpenAudioDevice"));
    if (desired)
        askedFormat = *desired;
    return sdlOpen ? sdlOpen(device, isCapture, desired, obtained, allowedChanges) : 0;
}

namespace {

constexpr int Rate = 44100;
constexpr size_t RingFrames = 100 * BlockFrames;

void PlayTheSong(uint32_t milliseconds)
{
    CMusic music;
    music.Load(SongModule().data, int32_t(SongModule().size));
    ASSERT_TRUE(music.Play()) << "SDL's disk audio driver did not open";
    platform::Sleep(milliseconds);
}

TEST(DiskDevice, PlaysTheOfflineRenderBitForBit)
{
    // A name of this process's own: two runs of the suite side by side must not share a file.
    const std::string path = testing::TempDir() + "quill-disk-device-" + std::to_string(getpid()) + ".raw";
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    const std::string savedDriver = driver ? driver : "";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    UseSystemDevice();
    PlayTheSong(300);
    PlayTheSong(3000);  // the device's file starts again here
    SetWaveOutDevice(nullptr);
    setenv("SDL_AUDIODRIVER", savedDriver.c_str(), 1);

    const playedaudio::Comparison c = playedaudio::CompareWithSongRender(playedaudio::ReadFrames(path.c_str()));
    std::remove(path.c_str());
    // What the ring holds: signed 16-bit stereo in the machine's byte order, at the song's rate.
    EXPECT_EQ(askedFormat.format, AUDIO_S16SYS) << "a sound card would play the ring as noise";
    EXPECT_EQ(askedFormat.channels, 2);
    EXPECT_EQ(askedFormat.freq, Rate);
    ASSERT_TRUE(c.songRendered) << "nothing that begins like the song was played";
    EXPECT_GT(c.comparedFrames, RingFrames + Rate / 2) << "the device played less than one lap of the ring";
    EXPECT_EQ(c.mismatches, 0u) << "first different frame " << c.firstMismatch << " of " << c.comparedFrames
                                << ", after " << c.leadFrames << " frames of leading silence";
}

}  // namespace
