/*
 * Drives CMusic against a fake output device, with songs generated in memory. The tests load,
 * play, replace and destroy songs, then look at PlaybackRunning, currentModule and the device's
 * open and close counts. Playback is one global state, so two CMusic objects in a test share it.
 */
#include <gtest/gtest.h>

#include "tests/support/MusicTestSupport.h"
#include "music/Mixer.h"
#include "music/Music.h"
#include "music/Output.h"
#include "tools/xmwriter/XmWriter.h"

namespace {

class MusicTest : public ::testing::Test {
protected:
    void SetUp() override { SetWaveOutDevice(&device); }
    // The device is a member of the fixture, so it is detached before it goes away. Objects local
    // to a test body are destroyed before this runs.
    void TearDown() override { SetWaveOutDevice(nullptr); }
    FakeWaveOut device;
};

TEST_F(MusicTest, PlaysALoadedSongUntilDestroyed)
{
    const std::vector<uint8_t> song = WriteXm(MakeSimpleSong());
    {
        CMusic music;
        music.Load(song.data(), int32_t(song.size()));
        EXPECT_TRUE(music.Play());
        EXPECT_TRUE(PlaybackRunning());
        EXPECT_NE(currentModule, nullptr);
    }
    EXPECT_FALSE(PlaybackRunning());
    EXPECT_EQ(currentModule, nullptr);
    EXPECT_EQ(device.closes, 1);
}

TEST_F(MusicTest, LoadingAnotherSongStopsThePlayingOne)
{
    const std::vector<uint8_t> song = WriteXm(MakeSimpleSong());
    CMusic music;
    music.Load(song.data(), int32_t(song.size()));
    ASSERT_TRUE(music.Play());
    music.Load(song.data(), int32_t(song.size()));  // the first song is freed, so stopped first
    EXPECT_FALSE(PlaybackRunning());
    EXPECT_EQ(currentModule, nullptr);
    EXPECT_EQ(device.closes, 1);
}

TEST_F(MusicTest, WithoutASongStaysSilent)
{
    std::vector<uint8_t> notXm = WriteXm(MakeSimpleSong());
    // One changed byte at the start of the header is enough for the load to be refused.
    notXm[0] = 'e';
    CMusic empty;
    EXPECT_FALSE(empty.Play());
    empty.Load(notXm.data(), int32_t(notXm.size()));
    EXPECT_FALSE(empty.Play());
    EXPECT_EQ(device.opens, 0);
}

TEST_F(MusicTest, DestroyedAfterAFailedLoadStopsNothing)
{
    const std::vector<uint8_t> song = WriteXm(MakeSimpleSong());
    CMusic playing;
    playing.Load(song.data(), int32_t(song.size()));
    ASSERT_TRUE(playing.Play());
    {
        const uint8_t garbage[32] = {};
        // Leaves scope while the other object plays; its destructor must not stop a song it does
        // not own.
        CMusic failed;
        failed.Load(garbage, sizeof garbage);
    }
    EXPECT_TRUE(PlaybackRunning());
}

}  // namespace
