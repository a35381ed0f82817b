// Malformed and extreme songs: the sequencer keeps within every table and never stalls.
// Run under AddressSanitizer and UndefinedBehaviorSanitizer to catch stray reads and overflow.
#include <algorithm>
#include <random>
#include <gtest/gtest.h>
#include "tests/support/SongFixture.h"
#include "music/Mixer.h"
#include "music/Period.h"
#include "music/Sequencer.h"

namespace {

// Plays ticks and checks after each that play stays inside the song, the voices and the
// period window. Returns the first broken rule, or an empty string.
std::string Hammer(SongPlayer& player, int ticks)
{
    XmModule* m = player.module;
    // The same bounds are applied here as play must keep to: a length of 0 counts as 1 and a
    // length of 1000 as OrderTableSize, so orderTable is never read outside its entries below.
    const int32_t songLength = std::clamp<int32_t>(m->songLength, 1, OrderTableSize);
    for (int t = 0; t < ticks; ++t) {
        player.Tick();
        if (m->orderPosition < 0 || m->orderPosition >= songLength)
            return "order position " + std::to_string(m->orderPosition);
        // This read relies on the order check above having passed.
        const int pattern = m->orderTable[m->orderPosition];
        // An entry at or past patternCount, such as 250, plays as 64 empty rows. A pattern the
        // module does hold counts as at least one row, so with a rowCount of 0 only row 0 is
        // legal.
        const int32_t rows = pattern < m->patternCount ? std::max(m->patterns[pattern].rowCount, 1) : 64;
        if (m->row < 0 || m->row >= rows)
            return "row " + std::to_string(m->row);
        for (int c = 0; c < std::clamp<int>(m->channelCount, 0, MaxChannels); ++c) {
            const XmChannel& channel = xmChannels[c];
            // The distance from the start of mixVoices is the voice's index. Channel c may only
            // use voice c or its twin TwinVoiceDistance further on; any other index would be a
            // voice that belongs to another channel or lies outside the pairs.
            const auto slot = channel.voice - mixVoices;
            if (slot != c && slot != c + TwinVoiceDistance)
                return "voice " + std::to_string(slot) + " on channel " + std::to_string(c);
            if (channel.period < -PeriodLimit || channel.period > PeriodLimit)
                return "period " + std::to_string(channel.period);
            if (channel.voice->stepWhole < 0 || channel.voice->stepWhole > 255)
                return "step " + std::to_string(channel.voice->stepWhole);
        }
    }
    return "";
}

// write runs on the song before it is loaded, tamper on the module after loading. Both are called
// for every case, so the unused one must be NoWrite or NoTamper and not null. They are plain
// function pointers, so the lambdas in the table cannot capture.
struct SafetyCase {
    const char* name;
    void (*write)(XmwSong&);    // shapes the file
    void (*tamper)(XmModule*);  // or the loaded module, for values no file can carry
};

void NoTamper(XmModule*) { }
void NoWrite(XmwSong&) { }

const SafetyCase safetyCases[] = {
    {"song length 0 plays order 0", [](XmwSong& s) { s.declaredSongLength = 0; }, NoTamper},
    {"song length above the order table", NoWrite, [](XmModule* m) { m->songLength = 1000; }},
    {"restart position beyond the song", [](XmwSong& s) { s.restart = 7; }, NoTamper},
    {"negative restart position", NoWrite, [](XmModule* m) { m->restartPosition = -3; }},
    {"a pattern of 0 rows",
     [](XmwSong& s) {
         s.patterns[1].rows = 0;
         s.patterns[1].cells.clear();
     },
     NoTamper},
    {"an order naming a pattern the module lacks", NoWrite, [](XmModule* m) { m->orderTable[1] = 250; }},
    {"notes above 96",
     [](XmwSong& s) {
         // The notes run 98, 118 and so on up to 98 + 7 * 20 = 238, which still fits the byte.
         // They start at 98 because 97 is the key-off note.
         for (int row = 0; row < 8; ++row)
             Cell(s, 0, row) = {uint8_t(98 + row * 20), 1, 0, 0, 0};
     },
     NoTamper},
    {"auto-vibrato type 7",
     [](XmwSong& s) {
         s.instruments[0].vibratoType = 7;
         s.instruments[0].vibratoDepth = 15;
         s.instruments[0].vibratoRate = 9;
     },
     NoTamper},
    {"envelope counts and indices beyond the points", NoWrite,
     [](XmModule* m) {
         // The counts and indices are set past the stored points, and the flags switch on
         // envelope, sustain and loop so that all of them matter. The panning loop starts at a low
         // index, 3, and ends at 40, so only its end is out of range.
         XmInstrument& in = m->instruments[0];
         in.volumePointCount = 20;
         in.panningPointCount = 255;
         in.volumeSustainPoint = 200;
         in.volumeLoopStart = 15;
         in.volumeLoopEnd = 250;
         in.panningLoopStart = 3;
         in.panningLoopEnd = 40;
         in.volumeEnvelopeFlags = in.panningEnvelopeFlags = EnvelopeOn | EnvelopeSustain | EnvelopeLoop;
     }},
    {"envelope points out of order with huge values",
     [](XmwSong& s) {
         XmwEnvelope& e = s.instruments[0].volume;
         // Each pair is a tick and a value. The ticks fall from 60000 to 3, repeat 3, which makes
         // a segment of zero length with no slope to divide out, then step back to 0. The loop
         // from point 1 to point 3 therefore ends at tick 0, before its start at tick 3.
         e.points = {{60000, 65535}, {3, 0}, {3, 65535}, {0, 64}, {65535, 1}};
         e.loopStart = 1;
         e.loopEnd = 3;
         e.flags = EnvelopeOn | EnvelopeLoop;
         // The copy comes after the flags and loop are filled in, so the panning envelope gets the
         // same tangle.
         s.instruments[0].panning = e;
         Cell(s, 0, 2) = {0, 0, 0, 0x15, 0x80};  // L80 into the tangle
     },
     NoTamper},
    {"note map entries beyond the sample slots", NoWrite,
     [](XmModule* m) {
         // With every entry set to 200, the lookup is out of range whichever note is played.
         std::fill(std::begin(m->instruments[0].noteSampleMap), std::end(m->instruments[0].noteSampleMap), 200);
     }},
    {"endless portamento both ways",
     [](XmwSong& s) {
         // Channel 0 slides the period up while channels 1 and 2 slide it down, so both ends of
         // the PeriodLimit window are pushed at. The loop must run before the three writes to row
         // 0, which replace its cells with the same slides plus a note to slide.
         for (int row = 0; row < s.patterns[0].rows; ++row) {
             Cell(s, 0, row, 0) = {0, 0, 0, 2, 0xFF};
             Cell(s, 0, row, 1) = {0, 0, 0, 0xE, 0x1F};
             Cell(s, 0, row, 2) = {0, 0, 0x6F, 0x21, 0x1F};
         }
         Cell(s, 0, 0, 0) = {49, 1, 0, 2, 0xFF};
         Cell(s, 0, 0, 1) = {49, 1, 0, 0xE, 0x1F};
         Cell(s, 0, 0, 2) = {49, 1, 0, 0x21, 0x1F};
         s.orders = {0};
     },
     NoTamper},
    {"loud volumes, tremolo, retrigger and panning slides",
     [](XmwSong& s) {
         // Rows are written in pairs, so the pattern needs an even row count; the 16 rows of the
         // test song end at row 15. Volume 0xFF is far above the maximum of 64, and retrigger F1
         // doubles the volume at each restart, one tick apart.
         for (int row = 0; row < s.patterns[0].rows; row += 2) {
             Cell(s, 0, row, 0) = {49, 1, 0xEF, 0xC, 0xFF};
             Cell(s, 0, row + 1, 0) = {0, 0, 0xEF, 7, 0xFF};
             Cell(s, 0, row, 1) = {49, 1, 0xDF, 0x1B, 0xF1};
             Cell(s, 0, row + 1, 1) = {0, 0, 0xDF, 0x19, 0x0F};
         }
         s.orders = {0};
     },
     NoTamper},
    {"speed 0 plays a row every tick", [](XmwSong& s) { s.speed = 0; }, NoTamper},
};

TEST(SequencerSafety, MalformedSongsStayInBounds)
{
    for (const SafetyCase& c : safetyCases) {
        // Each case gets a fresh song, so no change carries over. Four channels and 16 rows cover
        // the cells that the cases write, which reach channel 2 and row 15.
        XmwSong song = TestSong(4, 16, 3);
        c.write(song);
        SongPlayer player(song);
        // A null module means the song did not load; there is then nothing to play, and the case
        // ends without a failure.
        if (player.module == nullptr)
            continue;
        c.tamper(player.module);
        // At speed 6 a pattern of 16 rows lasts 96 ticks, so 20000 ticks play more than 200 of
        // them and give slides and loops time to pile up.
        EXPECT_EQ(Hammer(player, 20000), "") << c.name;
    }
}

TEST(SequencerSafety, RowAndOrderFallBackToTheStart)
{
    struct Case {
        const char* name;
        uint8_t effect, param;
        std::pair<int32_t, int32_t> landing;
    } cases[] = {
        {"D32 into a pattern of 4 rows plays its row 0", 0xD, 0x32, {1, 0}},
        {"B09 beyond the song goes to order 0", 0xB, 0x09, {0, 0}},
    };
    for (const Case& c : cases) {
        XmwSong song = TestSong(1, 4, 2);
        // The effect sits on row 1, so visits 0 and 1 are rows 0 and 1 of order 0 and visit 2 is
        // the landing. The parameter of D is read as decimal digits: 0x32 means row 32, which a
        // pattern of 4 rows lacks.
        Cell(song, 0, 1) = {0, 0, 0, c.effect, c.param};
        SongPlayer player(song);
        const auto visits = player.Visits(3);
        EXPECT_EQ(visits[2], c.landing) << c.name;
    }

    // A loop start remembered in a longer pattern lies beyond this one's rows.
    XmwSong song = TestSong(1, 32, 2);
    song.patterns[1].rows = 4;
    // E60 stores row 30 as the loop start. The long pattern takes visits 0 to 31 and rows 0 to 2
    // of the short one take 32 to 34, where E61 loops back. Visit 35 is then the jump to row 30,
    // beyond the 4 rows.
    Cell(song, 0, 30) = {0, 0, 0, 0xE, 0x60};
    Cell(song, 1, 2) = {0, 0, 0, 0xE, 0x61};
    SongPlayer player(song);
    const auto visits = player.Visits(36);
    EXPECT_EQ(visits[35], std::make_pair(1, 0)) << "the loop goes to row 0 of the short pattern";
}

TEST(SequencerSafety, NoPatternsAtAll)
{
    // A module whose order list names no pattern it holds: every order plays 64 empty rows.
    XmModule module{};
    // The zeroed module has a patternCount of 0, so even order entry 0 names no pattern. Speed 1
    // makes each tick a row.
    module.songLength = 3;
    module.channelCount = 4;
    module.initialSpeed = 1;
    module.initialBpm = 125;
    module.initialGlobalVolume = 64;
    ResetPlayback(&module);
    for (int t = 0; t < 200; ++t)
        SequencerTick(&module);
    // The first tick plays row 0, so tick 200 plays row 199 of the run: 199 / 64 = 3 orders on,
    // which wraps to order 0, and row 199 % 64 = 7.
    EXPECT_EQ(module.orderPosition, 199 / 64 % 3);
    EXPECT_EQ(module.row, 199 % 64);
}

// Random songs over every effect, volume byte and note: the player never leaves its tables.
XmwSong RandomSong(uint32_t seed)
{
    // The seed fixes the song, so the seed in a failure message is enough to play it again. Adding
    // or moving a pick call shifts the values drawn after it.
    std::mt19937 random(seed);
    auto pick = [&](int n) { return int(random() % uint32_t(n)); };
    XmwSong song;
    song.channels = 1 + pick(8);
    song.linear = pick(2) == 0;
    song.speed = 1 + pick(8);
    // The restart is drawn without regard to the number of orders, so it can lie beyond the end of
    // the song.
    song.restart = pick(6);
    for (int p = 0; p < 4; ++p) {
        XmwPattern pattern;
        pattern.rows = 1 + pick(40);
        for (int r = 0; r < pattern.rows; ++r)
            for (int c = 0; c < song.channels; ++c) {
                XmwCell& cell = pattern.at(r, c, song.channels);
                // About two cells in three have no note. The rest draw 0 to 99, which takes in key
                // off at 97 and the invalid 98 and 99.
                cell.note = uint8_t(pick(3) ? 0 : pick(100));
                // Cells count instruments from 1 and the song has three, so 4 names one that does
                // not exist.
                cell.instrument = uint8_t(pick(3) ? 0 : pick(5));
                cell.volume = uint8_t(pick(2) ? 0 : pick(256));
                cell.effect = uint8_t(pick(36));
                cell.param = uint8_t(pick(256));
            }
        song.patterns.push_back(pattern);
    }
    // The bound is drawn anew on each pass. It is at least 1 and at most 6, so the list gets one
    // to six orders and is never empty.
    for (int o = 0; o < 1 + pick(6); ++o)
        song.orders.push_back(uint8_t(pick(6)));  // patterns 4 and 5 are missing from the file
    XmwInstrument plain = SawInstrument(64 + pick(200), pick(2) == 0);
    XmwInstrument shaped = SawInstrument(300, true);
    shaped.samples[0].loopType = 2;
    shaped.samples[0].sixteenBit = true;
    // The range -128 to 127 is all an int8_t holds, and it moves notes far outside the playable
    // octaves.
    shaped.samples[0].relativeNote = int8_t(pick(256) - 128);
    shaped.samples[0].finetune = int8_t(pick(256) - 128);
    shaped.volume.points = {{0, 0}, {4, 64}, {9, 20}, {20, 40}};
    shaped.volume.sustain = 2;
    shaped.volume.loopStart = 1;
    shaped.volume.loopEnd = 3;
    shaped.volume.flags = EnvelopeOn | EnvelopeSustain | EnvelopeLoop;
    shaped.panning.points = {{0, 32}, {6, 0}, {12, 64}};
    shaped.panning.flags = EnvelopeOn;
    shaped.fadeout = uint16_t(pick(4096));
    shaped.vibratoType = uint8_t(pick(5));
    shaped.vibratoSweep = uint8_t(pick(50));
    shaped.vibratoDepth = uint8_t(pick(16));
    shaped.vibratoRate = uint8_t(pick(64));
    song.instruments = {plain, shaped, XmwInstrument{}};
    return song;
}

TEST(SequencerSafety, RandomSongsStayInBounds)
{
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        SongPlayer player(RandomSong(seed));
        // Unlike the malformed table, every random song has to load, even when its orders name the
        // absent patterns.
        ASSERT_NE(player.module, nullptr);
        EXPECT_EQ(Hammer(player, 10000), "") << "seed " << seed;
    }
}

}  // namespace
