/*
 * Builds small XM songs in memory, some with false or broken fields, turns them into file bytes
 * and checks what the loader makes of them. Most tests go one way: the builders below fill an
 * XmwSong, LoadAndCheck writes, loads, inspects and frees it. Fields such as declaredBytes,
 * dataBytes and packedData let a song claim something other than it holds, which is how damaged
 * files are made. Two tests also play what they loaded. RenderOffline takes no module, so the one
 * being played is shared state: StartOfflineRender comes first, and StopOfflineRender must come
 * before FreeModule.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "tests/support/MusicTestSupport.h"
#include "music/OfflineRender.h"
#include "tools/xmwriter/XmWriter.h"
#include "music/XmFile.h"

namespace {

// A song with one empty pattern and the given instruments.
XmwSong SongWith(std::vector<XmwInstrument> instruments)
{
    // The one order entry names pattern 0, so a single pattern satisfies it. A test that changes
    // orders or patterns afterwards decides itself whether the two still agree.
    XmwSong song;
    song.orders = {0};
    song.patterns.resize(1);
    song.instruments = std::move(instruments);
    return song;
}

XmwInstrument InstrumentWith(std::vector<XmwSample> samples)
{
    XmwInstrument ins;
    ins.samples = std::move(samples);
    return ins;
}

XmwSample Ramp(int length, bool sixteenBit = false)
{
    XmwSample s;
    s.sixteenBit = sixteenBit;
    // The low byte is cleared for 8-bit samples because the file cannot keep it; pcm then equals
    // what the loader gives back. Sample 1 is -19000 (0xB5C8), kept whole at 16 bits and stored as
    // 0xB500 = -19200 at 8. From sample 53 on (33000) the cast wraps to negative values.
    for (int i = 0; i < length; ++i)
        s.pcm.push_back(int16_t(i * 1000 - 20000) & (sixteenBit ? 0xFFFF : 0xFF00));
    return s;
}

// Loads, checks the module with the given function, frees.
template <typename Check> void LoadAndCheck(const XmwSong& song, Check check)
{
    const std::vector<uint8_t> bytes = WriteXm(song);
    XmModule* module = LoadXm(bytes);
    // An ASSERT leaves just the function it stands in. Here it ends this helper and the calling
    // test goes on; inside the check it ends the check alone, so the module is still freed below.
    ASSERT_NE(module, nullptr);
    check(*module);
    EXPECT_TRUE(FreeModule(module));
}

// The reference points into the module, so it must not be kept after LoadAndCheck has freed it.
const XmSample& FirstSample(const XmModule& m, int instrument = 0)
{
    return *m.instruments[instrument].samples[0];
}

TEST(LoaderHeader, ReadsTheSongHeader)
{
    XmwSong song = SongWith({});
    song.channels = 6;
    song.speed = 5;
    song.bpm = 140;
    song.restart = 1;
    song.linear = true;
    song.orders = {0, 0, 0};
    LoadAndCheck(song, [](const XmModule& m) {
        EXPECT_EQ(m.songLength, 3);
        EXPECT_EQ(m.restartPosition, 1);
        EXPECT_EQ(m.channelCount, 6);
        EXPECT_EQ(m.initialSpeed, 5);
        EXPECT_EQ(m.initialBpm, 140);
        // Masked with the one flag under test, so other bits in flags do not matter here.
        EXPECT_EQ(m.flags & LinearFrequencies, LinearFrequencies);
        EXPECT_EQ(m.initialGlobalVolume, 64);
        EXPECT_NE(m.tickHandler, nullptr);
    });
}

TEST(LoaderPatterns, MissingPatternsAreCreatedEmpty)
{
    XmwSong song = SongWith({});
    song.patterns.resize(4);
    song.orders = {0, 9, 2};
    LoadAndCheck(song, [](const XmModule& m) {
        // The highest order entry is 9, so 9 + 1 = 10 patterns are needed. The file holds four;
        // numbers 4 to 9 are made by the loader, each with 64 rows of empty cells.
        EXPECT_EQ(m.usedPatternCount, 10);
        EXPECT_EQ(m.patternCount, 10);
        for (int p = 4; p < 10; ++p) {
            ASSERT_EQ(m.patterns[p].rowCount, 64);
            for (int i = 0; i < 64 * m.channelCount; ++i)
                EXPECT_EQ(m.patterns[p].cells[i].note, 0);
        }
    });
}

TEST(LoaderPatterns, UnusedPatternsAreKept)
{
    XmwSong song = SongWith({});
    song.patterns.resize(6);
    LoadAndCheck(song, [](const XmModule& m) {
        // The order list reaches no further than pattern 0, so one pattern counts as used, while
        // patternCount covers the six that the file holds.
        EXPECT_EQ(m.usedPatternCount, 1);
        EXPECT_EQ(m.patternCount, 6);
    });
}

TEST(LoaderPatterns, EmptyPatternConsumesOnlyItsHeader)
{
    XmwSong song = SongWith({});
    song.channels = 2;
    song.patterns.resize(2);
    song.patterns[0].rows = 32;  // no cells: packed size 0
    song.patterns[1].rows = 3;
    song.patterns[1].at(2, 1, 2) = {49, 1, 0x40, 0x0F, 0x06};
    LoadAndCheck(song, [](const XmModule& m) {
        EXPECT_EQ(m.patterns[0].rowCount, 32);
        ASSERT_EQ(m.patterns[1].rowCount, 3);
        // Cells lie row by row, so row 2, channel 1 of two channels is cell 2 * 2 + 1 = 5. Had the
        // loader taken any data for the empty pattern 0, it would have started pattern 1 at the
        // wrong byte and this cell would differ.
        const XmCell& c = m.patterns[1].cells[2 * 2 + 1];
        EXPECT_EQ(c.note, 49);
        EXPECT_EQ(c.instrument, 1);
        EXPECT_EQ(c.volume, 0x40);
        EXPECT_EQ(c.effect, 0x0F);
        EXPECT_EQ(c.param, 0x06);
    });
}

TEST(LoaderPatterns, DecodesBothCellForms)
{
    XmwSong song = SongWith({});
    song.channels = 6;
    song.patterns[0].rows = 1;
    // One row of six channels, one cell to a line. A first byte with bit 0x80 set is a mask: its
    // low five bits tell which of note, instrument, volume, effect and parameter follow. 0x83
    // announces the first two, 0x98 the last two. Without that bit the byte is the note itself and
    // the other four fields follow.
    song.patterns[0].packedData = std::vector<uint8_t>{
        0x80,                          // empty cell
        0x83, 0x31, 0x02,              // note 49, instrument 2
        0x61, 0x05, 0x10, 0x0A, 0x0F,  // unpacked: note 97 (key off), instrument 5, ...
        0x82, 200,                     // instrument beyond 128
        0x98, 0x0C, 0x20,              // effect and parameter only
        0x81, 98,                      // note beyond the range
    };
    LoadAndCheck(song, [](const XmModule& m) {
        const XmCell* c = m.patterns[0].cells;
        // The instrument 200 and the note 98 come out as 0, yet their bytes are consumed: the
        // cells after the bad instrument are still read correctly.
        const XmCell expected[6] = {
            {0, 0, 0, 0, 0}, {49, 2, 0, 0, 0},      {KeyOffNote, 5, 0x10, 0x0A, 0x0F},
            {0, 0, 0, 0, 0}, {0, 0, 0, 0x0C, 0x20}, {0, 0, 0, 0, 0},
        };
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(c[i].note, expected[i].note) << "cell " << i;
            EXPECT_EQ(c[i].instrument, expected[i].instrument) << "cell " << i;
            EXPECT_EQ(c[i].volume, expected[i].volume) << "cell " << i;
            EXPECT_EQ(c[i].effect, expected[i].effect) << "cell " << i;
            EXPECT_EQ(c[i].param, expected[i].param) << "cell " << i;
        }
    });
}

TEST(LoaderSamples, LoopKindsAndUnits)
{
    struct Case {
        uint8_t type;
        bool sixteenBit;
        uint32_t length, loopStart, loopLength;  // in samples, as written
        uint8_t kind;
        uint32_t expectStart, expectLength;
        const char* why;
    };
    // A sample that ends up without a loop is expected to report start 0 and its full length. A
    // loop running over the end is shortened: 90 + 20 passes 100, so 100 - 90 = 10 remain. In the
    // last case start + length wraps in 32 bits to 0x10, which would seem to fit in 100 samples,
    // so the start has to be judged without trusting that sum.
    const Case cases[] = {
        {0, false, 100, 10, 20, LoopNone, 0, 100, "no loop plays the whole sample"},
        {1, false, 100, 10, 20, LoopForward, 10, 20, "forward"},
        {2, false, 100, 10, 20, LoopPingPong, 10, 20, "ping-pong"},
        {3, false, 100, 10, 20, LoopPingPong, 10, 20, "both bits: ping-pong wins"},
        {1, true, 500, 100, 200, LoopForward, 100, 200, "16-bit: 1000/200/400 bytes"},
        {1, false, 100, 10, 0, LoopNone, 0, 100, "zero loop length: no loop"},
        {1, false, 100, 90, 20, LoopForward, 90, 10, "loop past the end is cut at the end"},
        {2, false, 100, 100, 5, LoopNone, 0, 100, "loop starting at the end: no loop"},
        {1, false, 100, 0xFFFFFFF0, 0x20, LoopNone, 0, 100, "no overflow in start + length"},
    };
    for (const Case& c : cases) {
        XmwSample s = Ramp(int(c.length), c.sixteenBit);
        s.loopType = c.type;
        s.loopStart = c.loopStart;
        s.loopLength = c.loopLength;
        LoadAndCheck(SongWith({InstrumentWith({s})}), [&](const XmModule& m) {
            const XmSample& x = FirstSample(m);
            EXPECT_EQ(x.length, c.length) << c.why;
            EXPECT_EQ(x.loopKind, c.kind) << c.why;
            EXPECT_EQ(x.loopStart, c.expectStart) << c.why;
            EXPECT_EQ(x.loopLength, c.expectLength) << c.why;
            // Holds for the 8-bit cases too: the loader widens their samples to 16 bits.
            EXPECT_EQ(x.bitsPerSample, 16) << c.why;
        });
    }
}

TEST(LoaderSamples, DeltaDecoding)
{
    // Sample data is stored as differences and the loader sums them up. At 8 bits the sum wraps
    // modulo 256 and becomes the high byte: 0x10 gives 16 * 256 = 4096, adding 0xF0 gives 0,
    // adding 0xFF gives -1 * 256 = -256. At 16 bits, low byte first, 0x8000 is -32768, adding
    // 0xFFFF gives 32767, and adding 2 wraps to -32767.
    XmwSample eight;
    eight.declaredBytes = 3;
    eight.dataBytes = std::vector<uint8_t>{0x10, 0xF0, 0xFF};
    XmwSample sixteen;
    sixteen.sixteenBit = true;
    sixteen.declaredBytes = 6;
    sixteen.dataBytes = std::vector<uint8_t>{0x00, 0x80, 0xFF, 0xFF, 0x02, 0x00};  // wraps modulo 65536
    LoadAndCheck(SongWith({InstrumentWith({eight, sixteen})}), [](const XmModule& m) {
        const XmSample& a = *m.instruments[0].samples[0];
        ASSERT_EQ(a.length, 3u);
        EXPECT_EQ(a.data[0], 4096);
        EXPECT_EQ(a.data[1], 0);
        EXPECT_EQ(a.data[2], -256);
        const XmSample& b = *m.instruments[0].samples[1];
        ASSERT_EQ(b.length, 3u);
        EXPECT_EQ(b.data[0], -32768);
        EXPECT_EQ(b.data[1], 32767);
        EXPECT_EQ(b.data[2], -32767);
        // Reads eight entries past the sample's length on purpose: the loader must have allocated
        // them and left them zero.
        for (int i = 3; i < 11; ++i)
            EXPECT_EQ(b.data[i], 0) << "spare bytes are zero";
    });
}

TEST(LoaderSamples, RoundTripsPcmAndGuardSamples)
{
    XmwSample forward = Ramp(40);
    forward.loopType = 1;
    forward.loopStart = 10;
    forward.loopLength = 20;
    XmwSample pingPong = Ramp(40, true);
    pingPong.loopType = 2;
    pingPong.loopStart = 10;
    pingPong.loopLength = 20;
    XmwSample none = Ramp(40);
    LoadAndCheck(SongWith({InstrumentWith({forward, pingPong, none})}), [&](const XmModule& m) {
        const XmInstrument& ins = m.instruments[0];
        // The comparison stops at 30, where both loops end (10 + 20), because the loader
        // overwrites the entry there. The unlooped sample can be compared with forward.pcm since
        // both come from Ramp(40).
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 30; ++i)
                EXPECT_EQ(ins.samples[j]->data[i], (j == 1 ? pingPong : forward).pcm[i]);
        // The entry after the loop holds what is heard next: a forward loop goes back to its first
        // sample, 10, while a ping-pong loop turns round and repeats its last, 29. Without a loop,
        // the entry after the sample's end is zero.
        EXPECT_EQ(ins.samples[0]->data[30], ins.samples[0]->data[10]);
        EXPECT_EQ(ins.samples[1]->data[30], ins.samples[1]->data[29]);
        EXPECT_EQ(ins.samples[2]->data[40], 0);
    });
}

// The mixer plays a short loop along its table (music/LoopTable.h) where the sample has one;
// without it the sound is the same and only the speed falls, so the tables are checked here.
TEST(LoaderSamples, EveryShortLoopGetsItsTable)
{
    const struct {
        uint8_t type;
        bool sixteenBit;
        uint32_t length, loopStart, loopLength;
        bool tabled;
        const char* why;
    } cases[] = {
        {1, false, 100, 10, 20, true, "forward, 8-bit"},
        {1, true, 3000, 976, 1024, true, "the longest tabled forward loop"},
        {2, true, 100, 0, 64, true, "ping-pong, 16-bit"},
        {3, false, 1000, 100, 512, true, "the longest tabled ping-pong loop (both type bits)"},
        {1, false, 3000, 0, 1025, false, "a forward loop too long for a table"},
        {2, false, 1000, 0, 513, false, "a ping-pong loop too long for a table"},
        {0, false, 100, 0, 0, false, "no loop"},
        {1, false, 0, 0, 0, false, "no data"},
    };
    // The samples go into one instrument in the order of the cases, so that index i means the same
    // in both when the module is checked. An instrument has 16 sample slots, which limits how many
    // cases can be added.
    XmwInstrument ins;
    for (const auto& c : cases) {
        XmwSample s = Ramp(int(c.length), c.sixteenBit);
        s.loopType = c.type;
        s.loopStart = c.loopStart;
        s.loopLength = c.loopLength;
        ins.samples.push_back(s);
    }
    LoadAndCheck(SongWith({ins}), [&](const XmModule& m) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            const XmSample& s = *m.instruments[0].samples[i];
            const uint32_t length = LoopTableLength(s);
            // The expected table is worked out afresh from the loaded sample and compared with the
            // one the loader stored. This shows that the stored table is present and matches the
            // sample's final data, not that the table functions themselves are right.
            ASSERT_EQ(length != 0, cases[i].tabled) << cases[i].why;
            EXPECT_EQ(s.loopTableLength, length) << cases[i].why;
            if (length == 0)
                continue;
            if (s.loopKind == LoopPingPong) {
                ASSERT_NE(s.loopPairs, nullptr) << cases[i].why;
                std::vector<uint64_t> pairs(length);
                WriteLoopPairs(s, pairs.data());
                EXPECT_TRUE(std::equal(pairs.begin(), pairs.end(), s.loopPairs)) << cases[i].why;
            } else {
                ASSERT_NE(s.loopSamples, nullptr) << cases[i].why;
                // A forward table carries SpareSamples more entries after its length, and these
                // are compared as well.
                std::vector<int16_t> samples(length + SpareSamples);
                WriteLoopSamples(s, samples.data());
                EXPECT_TRUE(std::equal(samples.begin(), samples.end(), s.loopSamples)) << cases[i].why;
            }
        }
    });
}

TEST(LoaderSamples, OddSixteenBitLengthKeepsTheNextSampleAligned)
{
    XmwSample odd = Ramp(3, true);
    // Seven bytes make three 16-bit samples and leave one over. The loader must step over that
    // 0x77 too; taken as the first difference of the next sample, it would shift all of that
    // sample's values. The differences 1, 1, 1 add up to 1, 2, 3, hence data[2] is 3.
    odd.declaredBytes = 7;
    odd.dataBytes = std::vector<uint8_t>{1, 0, 1, 0, 1, 0, 0x77};
    XmwSample next = Ramp(4);
    LoadAndCheck(SongWith({InstrumentWith({odd, next})}), [&](const XmModule& m) {
        const XmSample& a = *m.instruments[0].samples[0];
        EXPECT_EQ(a.length, 3u);
        EXPECT_EQ(a.data[2], 3);
        const XmSample& b = *m.instruments[0].samples[1];
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(b.data[i], next.pcm[i]);
    });
}

TEST(LoaderInstruments, HeaderFieldsAndEmptyInstruments)
{
    XmwInstrument empty;
    XmwInstrument full = InstrumentWith({Ramp(8), Ramp(8)});
    full.noteSampleMap[48] = 1;
    full.volume.points = {{0, 64}, {10, 32}, {20, 0}};
    full.volume.sustain = 1;
    full.volume.flags = EnvelopeOn | EnvelopeSustain;
    full.panning.points = {{0, 32}};
    full.panning.flags = EnvelopeOn;  // one point: forced off
    full.vibratoType = 1;
    full.vibratoSweep = 2;
    full.vibratoDepth = 3;
    full.vibratoRate = 4;
    full.fadeout = 0x0100;
    full.samples[1].volume = 40;
    full.samples[1].finetune = -16;
    full.samples[1].panning = 200;
    full.samples[1].relativeNote = -12;
    XmwInstrument wrapping = InstrumentWith({Ramp(8)});
    wrapping.fadeout = 0x8001;  // doubled in 16 bits
    LoadAndCheck(SongWith({empty, full, wrapping}), [](const XmModule& m) {
        ASSERT_EQ(m.instrumentCount, 3);
        const XmInstrument& e = m.instruments[0];
        EXPECT_EQ(e.sampleCount, 0);
        // Unused slots hold the address of the shared EmptySample rather than null, so a slot can
        // be followed without a test for null. An instrument with two samples has it in slots 2 to
        // 15.
        for (XmSample* s : e.samples)
            EXPECT_EQ(s, &EmptySample);

        const XmInstrument& f = m.instruments[1];
        EXPECT_EQ(f.sampleCount, 2);
        for (int j = 2; j < 16; ++j)
            EXPECT_EQ(f.samples[j], &EmptySample);
        EXPECT_EQ(f.noteSampleMap[48], 1);
        EXPECT_EQ(f.volumePointCount, 3);
        EXPECT_EQ(f.volumeEnvelope[1].x, 10);
        EXPECT_EQ(f.volumeEnvelope[1].y, 32);
        EXPECT_EQ(f.volumeSustainPoint, 1);
        EXPECT_EQ(f.volumeEnvelopeFlags, EnvelopeOn | EnvelopeSustain);
        EXPECT_EQ(f.panningEnvelopeFlags, 0);
        EXPECT_EQ(f.autoVibratoType, 1);
        EXPECT_EQ(f.autoVibratoRate, 4);
        EXPECT_EQ(f.fadeout, 0x0200);
        const XmSample& s = *f.samples[1];
        EXPECT_EQ(s.volume, 40);
        EXPECT_EQ(s.finetune, -16);
        EXPECT_EQ(s.panning, 200);
        EXPECT_EQ(s.relativeNote, -12);

        // The loader keeps twice the written fadeout in 16 bits: 0x0100 becomes 0x0200 above, and
        // 0x8001 becomes 0x10002, of which 0x0002 is left.
        EXPECT_EQ(m.instruments[2].fadeout, 0x0002);
        EXPECT_EQ(m.instruments[2].samples[0]->length, 8u);
    });
}

TEST(LoaderFailures, RefusedFiles)
{
    const std::vector<uint8_t> good = WriteXm(SongWith({InstrumentWith({Ramp(8)})}));

    std::vector<uint8_t> badSignature = good;
    // Byte 9 lies within the signature text that opens the file; the rest stays well formed, so
    // the signature alone causes the refusal.
    badSignature[9] = 'X';
    EXPECT_EQ(LoadXm(badSignature), nullptr);

    XmwInstrument tooMany = InstrumentWith({Ramp(4)});
    // One more than the 16 slots of an instrument. It stands second, so the loader has already
    // built a whole instrument when it has to give up.
    tooMany.declaredSamples = 17;
    EXPECT_EQ(LoadXm(WriteXm(SongWith({InstrumentWith({Ramp(8)}), tooMany}))), nullptr);  // frees what it built

    XmwSong noChannels = SongWith({});
    noChannels.channels = 0;
    EXPECT_EQ(LoadXm(WriteXm(noChannels)), nullptr);

    // With no callbacks registered, LoadModule must refuse even these well-formed bytes.
    RegisterStreamCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(LoadModule(good.data()), nullptr);
    EXPECT_FALSE(FreeModule(nullptr));
}

// The module being played is refused and left whole: it plays on as if nothing had been asked;
// once stopped it is freed.
TEST(LoadedModule, FreeModuleWaitsUntilTheModuleStops)
{
    const std::vector<uint8_t> song = WriteXm(MakeSimpleSong());
    constexpr int32_t Frames = 8192;
    // Room for 2 * Frames stereo frames, two values each. The reference is rendered in one go, the
    // second copy in two halves with the refused FreeModule between them, so any trace the refusal
    // leaves shows up in the second half.
    std::vector<int16_t> reference(4 * size_t(Frames)), pcm(4 * size_t(Frames));
    XmModule* other = LoadXm(song);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(StartOfflineRender(other, PlaybackRate));
    RenderOffline(reference.data(), 2 * Frames);
    StopOfflineRender();
    EXPECT_TRUE(FreeModule(other));
    // Looks at the second half alone. If that were silent, a module damaged by the refused call
    // could still match the reference.
    ASSERT_GT(*std::max_element(reference.begin() + 2 * Frames, reference.end()), 1000) << "the song is heard";

    XmModule* module = LoadXm(song);
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(StartOfflineRender(module, PlaybackRate));
    // Stops playback also when an ASSERT below leaves the test early, so that later tests do not
    // start with this module playing. On the normal way out it is a second stop, after the
    // explicit one at the end.
    struct StopAtEnd {
        ~StopAtEnd() { StopOfflineRender(); }
    } stopAtEnd;
    RenderOffline(pcm.data(), Frames);
    // Has to be an ASSERT: had the module really been freed, the next render would read released
    // memory.
    ASSERT_FALSE(FreeModule(module)) << "the module being played";
    RenderOffline(pcm.data() + 2 * Frames, Frames);
    EXPECT_TRUE(pcm == reference) << "the module plays on, whole";
    StopOfflineRender();
    EXPECT_TRUE(FreeModule(module)) << "the module once stopped";
}

TEST(LoaderOutOfModel, SongHeaderValuesAreClamped)
{
    XmwSong longSong = SongWith({});
    longSong.orders = std::vector<uint8_t>(256, 0);
    longSong.declaredSongLength = 300;
    longSong.restart = 280;
    LoadAndCheck(longSong, [](const XmModule& m) {
        // The order table has 256 entries, so the claimed length of 300 is cut to that. The
        // restart position 280 lies beyond the song and becomes 0 instead of being cut to the last
        // entry.
        EXPECT_EQ(m.songLength, 256);
        EXPECT_EQ(m.restartPosition, 0);
    });

    XmwSong noOrders = SongWith({});
    noOrders.orders = {3};
    noOrders.declaredSongLength = 0;
    LoadAndCheck(noOrders, [](const XmModule& m) {
        EXPECT_EQ(m.songLength, 1);
        EXPECT_EQ(m.usedPatternCount, 4);  // the first order entry always has a pattern
    });
}

TEST(LoaderOutOfModel, ChannelsBeyondThirtyTwoAreReadAndDropped)
{
    XmwSong song = SongWith({});
    song.channels = 40;
    song.patterns.resize(2);
    song.patterns[0].rows = 2;
    song.patterns[0].at(1, 31, 40) = {50, 1, 0, 0, 0};
    song.patterns[0].at(1, 39, 40) = {60, 1, 0, 0, 0};
    song.patterns[1].rows = 1;
    song.patterns[1].at(0, 0, 40) = {70, 2, 0, 0, 0};
    LoadAndCheck(song, [](const XmModule& m) {
        EXPECT_EQ(m.channelCount, 32);
        // The loaded rows are 32 cells wide, not the 40 of the file, so row 1, channel 31 is cell
        // 32 + 31. The note written to channel 39 has no place in the module.
        EXPECT_EQ(m.patterns[0].cells[32 + 31].note, 50);
        EXPECT_EQ(m.patterns[1].cells[0].note, 70);  // still in step after the dropped channels
    });
}

TEST(LoaderOutOfModel, PatternsOfZeroRowsAndEnvelopesBeyondTheirPoints)
{
    XmwSong song = SongWith({});
    song.patterns[0].rows = 0;
    XmwInstrument ins = InstrumentWith({Ramp(8)});
    ins.volume.points = {{0, 64}, {4, 32}, {8, 0}};
    ins.volume.declaredPoints = 15;
    ins.volume.sustain = 20;
    ins.volume.loopStart = 13;
    ins.volume.loopEnd = 200;
    ins.volume.flags = EnvelopeOn | EnvelopeSustain | EnvelopeLoop;
    song.instruments = {ins};
    LoadAndCheck(song, [](const XmModule& m) {
        EXPECT_EQ(m.patterns[0].rowCount, 64);
        const XmInstrument& i = m.instruments[0];
        // The claimed 15 points are cut to 12, the most an envelope keeps, though just three were
        // given. Sustain 20, loop start 13 and loop end 200 are then each cut to the last index,
        // 11, so that they cannot point outside the envelope.
        EXPECT_EQ(i.volumePointCount, 12);
        EXPECT_EQ(i.volumeSustainPoint, 11);
        EXPECT_EQ(i.volumeLoopStart, 11);
        EXPECT_EQ(i.volumeLoopEnd, 11);
    });
}

TEST(LoaderOutOfModel, HugeDeclaredSizesStayWithinTheFile)
{
    XmwSample huge = Ramp(16);
    huge.declaredBytes = 0x7FFFFFF0;
    huge.loopType = 1;
    huge.loopStart = 4;
    huge.loopLength = 0x10000000;
    XmwSong song = SongWith({InstrumentWith({huge, huge, huge})});
    song.patterns[0].rows = 0xFFFF;  // no cells follow
    LoadAndCheck(song, [](const XmModule& m) {
        const XmSample& s = FirstSample(m);
        // The three samples have 16 bytes of data each, stored after their headers. The first one
        // claims far more and can at most take all 3 * 16 = 48 bytes.
        EXPECT_LE(s.length, 48u);  // what the file holds, not two gigabytes
        EXPECT_LE(s.loopStart + s.loopLength, s.length);
        EXPECT_LE(m.patterns[0].rowCount, 1024);
    });
}

// A small song that uses every part of the format, so that its prefixes stop everywhere.
std::vector<uint8_t> RichSong()
{
    XmwSong song;
    song.channels = 4;
    song.orders = {0, 1, 0};
    song.patterns.resize(2);
    // Every fourth row has a note in each channel, and the instrument number runs through 1, 2 and
    // 3. Row 4, channel 2 gets note 37 + 2 + 2 = 41 and instrument 1 + (1 + 2) % 3 = 1. Number 3
    // is the instrument without samples, so playing one of those is exercised too.
    for (int row = 0; row < 64; row += 4)
        for (int c = 0; c < 4; ++c)
            song.patterns[0].at(row, c, 4)
                = {uint8_t(37 + row / 2 + c), uint8_t(1 + (row / 4 + c) % 3), 0x30, uint8_t(c == 3 ? 0x0A : 0), 0x12};
    song.patterns[1].rows = 16;
    song.patterns[1].at(0, 0, 4) = {XmKeyOffNote, 0, 0, 0x0F, 0x90};
    XmwInstrument a = InstrumentWith({Ramp(64)});
    a.samples[0].loopType = 1;
    a.samples[0].loopStart = 8;
    a.samples[0].loopLength = 40;
    a.volume.points = {{0, 64}, {8, 20}, {30, 0}};
    a.volume.flags = EnvelopeOn | EnvelopeLoop;
    a.volume.loopEnd = 1;
    a.fadeout = 300;
    XmwInstrument b = InstrumentWith({Ramp(80, true), Ramp(32)});
    b.samples[0].loopType = 2;
    b.samples[0].loopStart = 20;
    b.samples[0].loopLength = 50;
    // Sends the instrument's notes to its second sample; the 16-bit ping-pong sample before it is
    // loaded but not chosen by a note.
    b.noteSampleMap.fill(1);
    b.vibratoDepth = 8;
    b.vibratoRate = 20;
    song.instruments = {a, b, XmwInstrument{}};
    return WriteXm(song);
}

TEST(LoaderTruncated, EveryPrefixLoadsAndPlaysSafely)
{
    const std::vector<uint8_t> whole = RichSong();
    int loaded = 0;
    for (size_t n = 0; n <= whole.size(); ++n) {
        // A copy of exactly n bytes, so that a read past the end leaves the allocation, where a
        // memory checker can notice it, instead of finding the rest of the song.
        const std::vector<uint8_t> prefix(whole.begin(), whole.begin() + long(n));
        XmModule* module = LoadXm(prefix);
        // A refused prefix is no failure here; the total at the end tells whether the right number
        // was refused.
        if (!module)
            continue;
        ++loaded;
        ASSERT_TRUE(StartOfflineRender(module, PlaybackRate));
        std::vector<int16_t> pcm(2 * 3000);
        RenderOffline(pcm.data(), 3000);
        // FreeModule refuses a module that is being played, so playback has to stop first or each
        // round would leave its module behind.
        StopOfflineRender();
        FreeModule(module);
    }
    // There are size + 1 prefixes, counting the empty one. The low byte of the channel count is
    // the 69th byte of the file, so the 69 prefixes of 0 to 68 bytes are refused and each longer
    // one must load.
    EXPECT_EQ(loaded, int(whole.size()) + 1 - 69);  // every prefix that holds the channel count
}

}  // namespace
