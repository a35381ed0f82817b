// An hour of the built-in song, and of a song written here with what can go wrong at a loop
// point, rendered offline: wherever the song repeats, its sound repeats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <utility>
#include <vector>

#include "assets/Assets.h"
#include "music/Loader.h"
#include "music/MemStream.h"
#include "music/Mixer.h"
#include "music/OfflineRender.h"
#include "music/Output.h"
#include "music/Sequencer.h"
#include "music/Stream.h"
#include "tests/support/SanitizerBuild.h"
#include "tools/xmwriter/XmWriter.h"
#include "music/XmFile.h"

namespace {

constexpr int32_t OutputRate = 44100;
// An hour; a quarter of it under the sanitizers, which mix several times slower.
constexpr int64_t RenderFrames = int64_t(SanitizedForThreads || SanitizedForAddresses ? 900 : 3600) * OutputRate;
constexpr int32_t ChunkFrames = 8192;
constexpr size_t MinimumLoops = 3;

// ---- A song with what can go wrong at a loop point --------------------------------------

constexpr int Channels = 4;
constexpr int Rows = 32;
constexpr uint8_t Pad = 1, Pluck = 2, Hit = 3;

XmwCell Note(uint8_t note, uint8_t instrument, uint8_t effect = 0, uint8_t param = 0, uint8_t volume = 0)
{
    return XmwCell{note, instrument, volume, effect, param};
}
XmwCell Effect(uint8_t effect, uint8_t param)
{
    return XmwCell{0, 0, 0, effect, param};
}

XmwInstrument MakePad()
{
    XmwInstrument pad;
    XmwSample s;
    for (int i = 0; i < 200; ++i)
        s.pcm.push_back(int16_t(std::lround(12000 * std::sin(i * 2 * std::numbers::pi / 200))));
    s.loopType = 1;
    s.loopLength = 200;
    pad.samples.push_back(s);
    pad.volume.points = {{0, 0}, {8, 64}, {24, 40}, {40, 48}};
    pad.volume.sustain = 2;
    pad.volume.loopStart = 2;
    pad.volume.loopEnd = 3;
    pad.volume.flags = 1 | 2 | 4;
    pad.fadeout = 800;
    pad.vibratoType = 0;
    pad.vibratoSweep = 8;
    pad.vibratoDepth = 4;
    pad.vibratoRate = 20;
    return pad;
}

XmwInstrument MakePluck()
{
    XmwInstrument pluck;
    XmwSample s;
    s.sixteenBit = true;
    for (int i = 0; i < 300; ++i)
        s.pcm.push_back(int16_t((i % 50) * 900 - 22000));
    s.loopType = 2;  // ping-pong
    s.loopStart = 100;
    s.loopLength = 200;
    s.relativeNote = 12;
    pluck.samples.push_back(s);
    pluck.panning.points = {{0, 16}, {30, 48}, {60, 32}};
    pluck.panning.flags = 1;
    return pluck;
}

XmwInstrument MakeHit()
{
    XmwInstrument hit;
    XmwSample s;
    uint32_t noise = 1;
    for (int i = 0; i < 3000; ++i) {
        noise = noise * 1103515245u + 12345u;
        s.pcm.push_back(int16_t((int32_t(noise >> 16) - 32768) * (3000 - i) / 3000));
    }
    hit.samples.push_back(s);  // plays once
    return hit;
}

// Orders 0 1 2 1 3 with restart at order 1: order 0 is heard once, before the first loop.
// A pad note from pattern 3 rings across the loop point, a finetune rewrite (E5y) changes
// the pluck from its first occurrence on, and tempo, speed, a pattern loop, a note delay,
// slides and envelopes make every pass walk the same long path.
XmwSong WrittenSong()
{
    XmwSong song;
    song.name = "loop point";
    song.channels = Channels;
    song.orders = {0, 1, 2, 1, 3};
    song.restart = 1;
    song.instruments = {MakePad(), MakePluck(), MakeHit()};
    song.patterns.resize(4);
    for (XmwPattern& p : song.patterns)
        p.rows = Rows;
    auto cell = [&](int pattern, int row, int channel) -> XmwCell& {
        return song.patterns[size_t(pattern)].at(row, channel, Channels);
    };

    cell(0, 0, 0) = Note(49, Pad);
    for (int row = 0; row < Rows; row += 8)
        cell(0, row, 1) = Note(53, Pluck);
    cell(0, 0, 2) = Note(37, Hit);
    cell(0, 16, 2) = Note(37, Hit);

    cell(1, 0, 3) = Effect(0x0F, 5);  // speed 5
    cell(1, 0, 2) = Note(37, Hit);
    cell(1, 0, 1) = Note(56, Pluck, 0x04, 0x46);
    cell(1, 4, 1) = Effect(0x0E, 0x53);  // finetune of the pluck's sample
    cell(1, 8, 1) = Note(56, Pluck, 0x00, 0x37);
    cell(1, 16, 0) = Note(56, Pad, 0x0A, 0x02);
    cell(1, 24, 0) = Note(XmKeyOffNote, 0);
    cell(1, 28, 3) = Note(61, Hit, 0x1B, 0x32);
    cell(1, 30, 2) = Note(44, Pluck, 0x09, 0x01);

    cell(2, 0, 3) = Effect(0x0E, 0x60);
    cell(2, 0, 0) = Note(51, Pad, 0x07, 0x48);
    cell(2, 4, 2) = Note(37, Hit, 0x08, 0x40);
    cell(2, 7, 3) = Effect(0x0E, 0x62);  // rows 0..7 three times
    cell(2, 8, 1) = Note(49, Pluck);
    cell(2, 12, 1) = Note(61, 0, 0x03, 0x10);
    cell(2, 20, 3) = Effect(0x0F, 140);  // tempo
    cell(2, 24, 0) = Note(XmKeyOffNote, 0, 0x11, 0x02);

    cell(3, 0, 3) = Effect(0x0F, 125);
    cell(3, 0, 2) = Note(37, Hit);
    cell(3, 8, 1) = Note(58, Pluck, 0x19, 0x30);
    cell(3, 16, 3) = Effect(0x10, 48);                      // global volume
    cell(3, 24, 0) = Note(49, Pad, 0x00, 0x00, 0x10 + 48);  // rings on into the next pass
    cell(3, 31, 2) = Note(37, Hit, 0x0E, 0xD2);
    cell(3, 31, 3) = Effect(0x10, 64);
    return song;
}

// ---- Watching the song's rows ---------------------------------------------------------

struct RowStart {
    int64_t frame;  // first output frame of the row
    int32_t order;
    int32_t row;
    bool operator==(const RowStart&) const = default;
};

std::vector<RowStart> rowStarts;
int64_t nextTickFrame = 0;

// The sequencer's own tick, noting where each row begins. A tick lasts samplesPerTick as
// set when it starts, so tick boundaries are the running sum of those lengths.
void WatchingTick(XmModule* module)
{
    const bool rowStart = module->tick == 0;
    const int64_t frame = nextTickFrame;
    SequencerTick(module);
    if (rowStart)
        rowStarts.push_back({frame, module->orderPosition, module->row});
    nextTickFrame += std::max(module->samplesPerTick, 1);
}

// The repeating part: the first row whose order and row come back and from where the whole
// sequence of rows (with their lengths) repeats with that period. {start index, period}.
std::pair<size_t, size_t> FindLoop(const std::vector<RowStart>& rows)
{
    std::map<std::pair<int32_t, int32_t>, size_t> seen;
    for (size_t i = 0; i < rows.size(); ++i) {
        auto [it, first] = seen.try_emplace({rows[i].order, rows[i].row}, i);
        if (first)
            continue;
        const size_t start = it->second, period = i - start;
        const int64_t passFrames = rows[i].frame - rows[start].frame;
        bool repeats = true;
        for (size_t k = start; k + period < rows.size() && repeats; ++k)
            repeats = rows[k].order == rows[k + period].order && rows[k].row == rows[k + period].row
                      && rows[k + period].frame - rows[k].frame == passFrames;
        if (repeats)
            return {start, period};
        it->second = i;  // a repeat inside the pass (a pattern loop): look further
    }
    return {0, 0};
}

// ---- The test -------------------------------------------------------------------------------

class SongLoop : public ::testing::Test {
protected:
    void SetUp() override { RegisterStreamCallbacks(MemOpen, MemClose, MemRead, MemSeek, MemTell); }
    void TearDown() override { Unload(); }

    void PlayAnHour();

    // A fresh copy of the song (playing rewrites it: E5y), rewound, its rows watched.
    bool Load()
    {
        Unload();
        memSize = int32_t(song.size());
        module = LoadModule(song.data());
        rowStarts.clear();
        nextTickFrame = 0;
        if (!module || !StartOfflineRender(module, OutputRate))
            return false;
        module->tickHandler = WatchingTick;
        return true;
    }
    void Unload()
    {
        StopOfflineRender();
        if (module)
            FreeModule(module);
        module = nullptr;
    }

    std::vector<uint8_t> song;
    XmModule* module = nullptr;
};

// What repeats and what does not. The first pass is left out: what sounds at its start
// depends on what came before it, which is the song's opening (or silence) the first time
// and the end of the song afterwards (voices still ringing, their envelopes, fade-out,
// vibrato and sample positions), and an effect that rewrites the song (E5y changes a
// sample's finetune for good) sounds different before its first occurrence. From the second
// pass on each pass starts in the state the previous one left, and the rows and their
// lengths repeat exactly. The samples may still differ by one step in a few places, by the
// mixer's design and without accumulating:
// - a gain ramp's applied gain is rounded to 8.8 fixed point wherever a mixing call ends,
//   and calls end at block boundaries, which lie on a fixed 884-frame grid; a pass is not a
//   whole number of blocks, so a ramp crossing a boundary is rounded at a different frame
//   in each pass;
// - a channel moves to its twin voice (c + 32) when a note starts while its voice still
//   sounds; when that happens an odd number of times per pass, the channel is summed into
//   the float mix in a different place in every other pass, and float addition rounds
//   differently in another order.
// Any other difference (a phase, volume, pitch or timing that drifts) shows as more.
void SongLoop::PlayAnHour()
{
    ASSERT_EQ(outputRate, OutputRate);
    std::vector<int16_t> pcm(size_t(ChunkFrames) * 2);

    // Where the passes lie: the sequencer alone, without mixing, gives every row's first
    // frame (the mixer never changes the song's timing).
    ASSERT_TRUE(Load());
    while (nextTickFrame < RenderFrames)
        WatchingTick(module);
    const std::vector<RowStart> timeline = rowStarts;
    const auto [start, period] = FindLoop(timeline);
    ASSERT_GT(period, 0u) << "the song never returns to an order and row it has played";
    const int64_t firstPass = timeline[start].frame;
    const int64_t passFrames = timeline[start + period].frame - firstPass;
    ASSERT_LE(firstPass + int64_t(MinimumLoops) * passFrames, RenderFrames) << "passes too long to compare";

    // The whole span again: every pass from the third on against the second.
    ASSERT_TRUE(Load());
    std::vector<int16_t> second(size_t(passFrames) * 2);
    int64_t passesCompared = 0, samplesOff = 0, firstFarOff = -1;
    int maxOff = 0;
    for (int64_t done = 0; done + ChunkFrames <= RenderFrames; done += ChunkFrames) {
        RenderOffline(pcm.data(), ChunkFrames);
        // Runs of frames that lie in one pass.
        for (int64_t frame = std::max(done, firstPass + passFrames); frame < done + ChunkFrames;) {
            const int64_t sincePass2 = frame - firstPass - passFrames;
            const int64_t pass = sincePass2 / passFrames;  // 0: the second pass
            const int64_t offset = sincePass2 % passFrames;
            const int64_t run = std::min(done + ChunkFrames - frame, passFrames - offset);
            const int16_t* now = pcm.data() + 2 * (frame - done);
            int16_t* then = second.data() + 2 * offset;
            if (pass == 0) {
                std::copy(now, now + 2 * run, then);
            } else {
                for (int64_t i = 0; i < 2 * run; ++i) {
                    const int off = std::abs(int(now[i]) - int(then[i]));
                    if (off > 1 && firstFarOff < 0)
                        firstFarOff = frame + i / 2;
                    maxOff = std::max(maxOff, off);
                    samplesOff += off != 0;
                }
                passesCompared += offset == 0;
            }
            frame += run;
        }
    }
    ASSERT_LE(rowStarts.size(), timeline.size());
    EXPECT_TRUE(std::equal(rowStarts.begin(), rowStarts.end(), timeline.begin())) << "mixing changed the timing";
    RecordProperty("passFrames", std::to_string(passFrames));
    RecordProperty("passesCompared", std::to_string(passesCompared));
    RecordProperty("samplesOff", std::to_string(samplesOff));

    EXPECT_GE(passesCompared, int64_t(MinimumLoops) - 1);
    EXPECT_LE(maxOff, 1) << "first at frame " << firstFarOff;
    // One sample in a thousand is far more than rounding gives (tens per million).
    EXPECT_LE(samplesOff * 1000, passesCompared * passFrames * 2) << samplesOff << " samples differ";
}

TEST_F(SongLoop, TheBuiltInSongRepeatsForAnHour)
{
    if (SongModule().size == 0)
        GTEST_SKIP() << "assets/song.xm is missing";
    song.assign(SongModule().data, SongModule().data + SongModule().size);
    PlayAnHour();
}

TEST_F(SongLoop, ASongWithLoopPointHazardsRepeatsForAnHour)
{
    song = WriteXm(WrittenSong());
    PlayAnHour();
}

}  // namespace
