// The built-in song: its format, that the generator still makes exactly the committed
// file, that it plays in tune, and that one pass loops cleanly without clipping.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "assets/Assets.h"
#include "music/Effects.h"
#include "music/Loader.h"
#include "music/OfflineRender.h"
#include "music/Player.h"
#include "tools/songgen/Instruments.h"
#include "tools/songgen/Song.h"
#include "tools/songgen/SongPass.h"

namespace {

constexpr size_t MaxSongBytes = 32 * 1024;
constexpr int OrderCount = 13;
constexpr int MinPatterns = 8;

std::vector<uint8_t> EmbeddedSong()
{
    return std::vector<uint8_t>(SongModule().data, SongModule().data + SongModule().size);
}

// The loaded built-in song, freed at the end.
class SongFile : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(SongModule().data, nullptr) << "assets/song.xm was missing at configure time";
        module = LoadSongBytes(EmbeddedSong());
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override { FreeModule(module); }

    XmModule* module = nullptr;
};

TEST_F(SongFile, SongHasTheIntroFormat)
{
    EXPECT_LT(SongModule().size, MaxSongBytes);
    EXPECT_EQ(module->channelCount, 4);
    EXPECT_TRUE(module->flags & LinearFrequencies);
    EXPECT_EQ(module->initialSpeed, 6);
    EXPECT_EQ(module->initialBpm, 125);
    EXPECT_EQ(module->songLength, OrderCount);
    EXPECT_GT(module->restartPosition, 0);
    EXPECT_LT(module->restartPosition, module->songLength);
    EXPECT_EQ(module->patternCount, module->usedPatternCount);  // no pattern goes unused
    EXPECT_GE(module->patternCount, MinPatterns);
    for (int p = 0; p < module->patternCount; ++p)
        EXPECT_EQ(module->patterns[p].rowCount, 64) << "pattern " << p;

    ASSERT_EQ(module->instrumentCount, 6);
    for (int i = 0; i < module->instrumentCount; ++i) {
        const XmInstrument& ins = module->instruments[i];
        ASSERT_EQ(ins.sampleCount, 1) << "instrument " << i + 1;
        const XmSample& s = *ins.samples[0];
        EXPECT_GT(s.length, 0u);
        EXPECT_LE(s.loopStart + s.loopLength, s.length) << "instrument " << i + 1;
        EXPECT_LE(ins.volumePointCount, EnvelopePointsInFile);
        EXPECT_LE(ins.panningPointCount, EnvelopePointsInFile);
    }
}

// The song sounds alike in other XM players: it keeps to effects whose meaning the
// common trackers agree on. Key off with a delay and multi retrigger differ between
// players, and so does an envelope switched on with fewer than two points.
TEST_F(SongFile, SongUsesOnlyEffectsPlayersAgreeOn)
{
    for (int p = 0; p < module->patternCount; ++p) {
        const XmPattern& pattern = module->patterns[p];
        for (int i = 0; i < pattern.rowCount * module->channelCount; ++i) {
            const XmCell& cell = pattern.cells[i];
            const int row = i / module->channelCount, channel = i % module->channelCount;
            EXPECT_FALSE(cell.effect == EffectKeyOff && cell.param != 0)
                << "pattern " << p << " row " << row << " channel " << channel << ": delayed key off";
            EXPECT_NE(cell.effect, EffectMultiRetrigger) << "pattern " << p << " row " << row << " channel " << channel;
        }
    }
    for (int i = 0; i < module->instrumentCount; ++i) {
        const XmInstrument& ins = module->instruments[i];
        if (ins.volumeEnvelopeFlags & EnvelopeOn) {
            EXPECT_GE(ins.volumePointCount, 2) << "instrument " << i + 1;
        }
        if (ins.panningEnvelopeFlags & EnvelopeOn) {
            EXPECT_GE(ins.panningPointCount, 2) << "instrument " << i + 1;
        }
    }
}

// The file is exactly what the generator makes, so what holds for the generator's song
// holds for the file, including each sample's stored format (the loader turns every sample
// into 16-bit samples).
TEST(Song, RegeneratesToTheCommittedBytes)
{
    EXPECT_EQ(MakeSongFile(), EmbeddedSong());
    for (const XmwInstrument& ins : MakeSong().instruments)
        for (const XmwSample& s : ins.samples)
            EXPECT_FALSE(s.sixteenBit) << ins.name;
}

// Cell note C-4 of every looped (tonal) instrument sounds middle C through the player,
// measured from the rising zero crossings of one second of output.
TEST(Song, TonalInstrumentsAreInTuneAtMiddleC)
{
    constexpr uint8_t MiddleC = 49;
    constexpr double MaxCents = 3.0;
    const XmwSong song = MakeSong();
    for (int number : {Bass, Lead, Arp}) {
        XmwSong probe = song;
        probe.orders = {0};
        probe.restart = 0;
        XmwPattern pattern;
        pattern.at(0, 0, probe.channels) = XmwCell{MiddleC, uint8_t(number), 0, 0, 0};
        probe.patterns = {pattern};
        XmModule* module = LoadSongBytes(WriteXm(probe));
        ASSERT_NE(module, nullptr);
        ASSERT_TRUE(StartOfflineRender(module, PlaybackRate));
        std::vector<int16_t> pcm(2 * size_t(PlaybackRate));
        RenderOffline(pcm.data(), PlaybackRate / 4);  // past the attack
        RenderOffline(pcm.data(), PlaybackRate);
        StopOfflineRender();
        FreeModule(module);

        double first = -1.0, last = -1.0;
        int crossings = 0;
        for (int i = 0; i + 1 < PlaybackRate; ++i) {
            const double a = pcm[2 * size_t(i)], b = pcm[2 * size_t(i) + 2];
            if (a < 0.0 && b >= 0.0) {
                last = i + a / (a - b);
                if (first < 0.0)
                    first = last;
                ++crossings;
            }
        }
        ASSERT_GT(crossings, 100) << "instrument " << number;
        const double hz = (crossings - 1) / ((last - first) / PlaybackRate);
        EXPECT_NEAR(1200.0 * std::log2(hz / MiddleCHz), 0.0, MaxCents)
            << "instrument " << number << ": " << hz << " Hz";
    }
}

// One pass from the start: every order is played, play returns to row 0 of the restart
// position after at least a minute and a half, nothing is clamped, the peaks sit a little
// below full scale and the whole is neither quiet nor squashed.
TEST_F(SongFile, SongPassLoopsToTheRestartPositionWithoutClipping)
{
    constexpr double MaxSeconds = 120.0;
    const SongPass pass = RenderPass(EmbeddedSong(), MaxSeconds);
    ASSERT_TRUE(pass.complete);
    EXPECT_EQ(pass.loopsTo, SongPosition(module->restartPosition, 0));

    std::set<int32_t> orders;
    for (const SongPosition& p : pass.rows)
        orders.insert(p.first);
    EXPECT_EQ(orders.size(), size_t(OrderCount));

    const double seconds = double(pass.pcm.size() / 2) / PlaybackRate;
    EXPECT_GE(seconds, 90.0);
    EXPECT_LE(seconds, 120.0);

    const SongLevels levels = MeasureLevels(pass.pcm);
    EXPECT_EQ(levels.clipped, 0);
    EXPECT_GE(levels.peakDb, -3.0);
    EXPECT_LE(levels.peakDb, -1.0);
    EXPECT_GE(levels.rmsDb, -16.0);
    EXPECT_LE(levels.rmsDb, -12.0);
}

}  // namespace
