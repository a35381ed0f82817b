// Rows, orders and flow control; notes, voices and periods.
#include <gtest/gtest.h>
#include "tests/support/SongFixture.h"
#include "music/Mixer.h"
#include "music/Period.h"
#include "music/Voice.h"
#include "music/XmFile.h"

namespace {

using Visit = std::pair<int32_t, int32_t>;

// Both ends are included: Rows(0, 8, 12) gives five visits.
std::vector<Visit> Rows(int32_t order, int32_t from, int32_t to)
{
    std::vector<Visit> rows;
    for (int32_t r = from; r <= to; ++r)
        rows.emplace_back(order, r);
    return rows;
}

std::vector<Visit> Join(std::initializer_list<std::vector<Visit>> parts)
{
    std::vector<Visit> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(SequencerTiming, RowsStartEverySpeedTicks)
{
    SongPlayer player(TestSong());
    // Each value is taken after a tick. The first tick already plays row 0, so 18 ticks at speed 6
    // show three rows of six.
    const std::vector<int32_t> rows = player.Trace(18, [&] { return player.module->row; });
    EXPECT_EQ(rows, (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2}));
}

TEST(SequencerTiming, PatternDelayStretchesTheRowAndEffectsRunOn)
{
    XmwSong song = TestSong(2);
    // EE2 repeats the row twice more, so it lasts (1 + 2) * 6 = 18 ticks and the 19th starts row
    // 1. A01 on the other channel lowers the volume by 1 on each tick but the row's first, which
    // leaves 64 - 17 = 47. Row 1 has no slide, so the extra tick does not change that.
    Cell(song, 0, 0, 0) = {0, 0, 0, 0xE, 0xE2};
    Cell(song, 0, 0, 1) = {49, 1, 0, 0xA, 0x01};
    SongPlayer player(song);
    const std::vector<int32_t> rows = player.Trace(19, [&] { return player.module->row; });
    EXPECT_EQ(std::count(rows.begin(), rows.end(), 0), 18);
    EXPECT_EQ(rows.back(), 1);
    EXPECT_EQ(player.Channel(1).volume, 64 - 17) << "the slide runs on all 17 later ticks of the row";
}

TEST(SequencerTiming, SpeedAndTempo)
{
    // Parameters below 0x20 set the speed and those from 0x20 up set the tempo. The other value
    // keeps the song's own setting, speed 6 or tempo 125, so each case checks both.
    struct Case {
        uint8_t param;
        int32_t speed, bpm;
    } cases[] = {
        {0x00, 0, 125},  // every tick starts a row
        {0x1F, 31, 125},
        {0x20, 6, 32},
    };
    for (const Case& c : cases) {
        XmwSong song = TestSong();
        Cell(song, 0, 0) = {0, 0, 0, 0xF, c.param};
        SongPlayer player(song);
        player.Tick();
        EXPECT_EQ(player.module->speed, c.speed) << int(c.param);
        EXPECT_EQ(player.module->bpm, c.bpm) << int(c.param);
        if (c.param == 0x20) {
            // A tick lasts 2.5 / bpm seconds; the factor is written as 5 / 2 to stay in whole
            // numbers.
            EXPECT_EQ(player.module->samplesPerTick, outputRate * 5 / (2 * 32));
        }
        if (c.param == 0x00) {
            // The first tick played row 0, so two more at speed 0 reach row 2.
            player.Tick(2);
            EXPECT_EQ(player.module->row, 2);
        }
    }
}

TEST(SequencerOrder, FlowControl)
{
    struct Placement {
        int pattern, row, channel;
        uint8_t effect, param;
    };
    // Index i in rows is the length of pattern i, so its size is also the number of patterns. The
    // number of visits listed decides how long the song is played.
    struct Case {
        const char* name;
        std::vector<uint8_t> orders;
        std::vector<int> rows;  // per pattern
        int restart;
        std::vector<Placement> effects;
        std::vector<Visit> visits;
    };
    // Cells act in channel order, so two flow effects on one row depend on their channels: B sets
    // the order and clears the row, while D sets the row and leaves an order already chosen. In
    // the D10 case both orders play the same pattern, so the break fires at every row 0: from (1,
    // 0), on the last order, it lands on (0, 10), although the restart is 1. In the loop case E62
    // repeats rows 8 to 12 twice after the first pass: 13 + 5 + 5 + 2 = 25 visits.
    const Case cases[] = {
        {"the end of the order list goes to the restart position",
         {0, 1, 2},
         {2, 2, 2},
         1,
         {},
         {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {1, 0}, {1, 1}}},
        {"B07 in a song of 5 orders goes to order 0",
         {0, 1, 0, 0, 0},
         {2, 2},
         0,
         {{1, 1, 0, 0xB, 0x07}},
         {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 0}, {0, 1}}},
        {"D64 is above 63: row 0 of the next order",
         {0, 1},
         {4, 4},
         0,
         {{0, 1, 0, 0xD, 0x64}},
         {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
        {"D10 on the last order goes to order 0, not to the restart",
         {0, 0},
         {12},
         1,
         {{0, 0, 0, 0xD, 0x10}},
         {{0, 0}, {1, 10}, {1, 11}, {1, 0}, {0, 10}, {0, 11}, {1, 0}}},
        {"D10 then B02: the jump resets the row",
         {0, 1, 1},
         {12, 12},
         0,
         {{0, 0, 0, 0xD, 0x10}, {0, 0, 1, 0xB, 0x02}},
         {{0, 0}, {2, 0}, {2, 1}}},
        {"B02 then D10: the break keeps the jump's order",
         {0, 1, 1},
         {12, 12},
         0,
         {{0, 0, 0, 0xB, 0x02}, {0, 0, 1, 0xD, 0x10}},
         {{0, 0}, {2, 10}, {2, 11}}},
        {"E60 on row 8 and E62 on row 12 play rows 8..12 three times",
         {0},
         {16},
         0,
         {{0, 8, 1, 0xE, 0x60}, {0, 12, 1, 0xE, 0x62}},
         Join({Rows(0, 0, 12), Rows(0, 8, 12), Rows(0, 8, 12), Rows(0, 13, 14)})},
    };
    for (const Case& c : cases) {
        XmwSong song;
        song.channels = 2;
        song.orders = c.orders;
        song.restart = c.restart;
        for (int rows : c.rows) {
            XmwPattern pattern;
            pattern.rows = rows;
            song.patterns.push_back(pattern);
        }
        song.instruments.push_back(SawInstrument());
        for (const Placement& p : c.effects)
            Cell(song, p.pattern, p.row, p.channel) = {0, 0, 0, p.effect, p.param};
        SongPlayer player(song);
        EXPECT_EQ(player.Visits(int(c.visits.size())), c.visits) << c.name;
    }
}

TEST(SequencerNotes, NoteWithoutInstrumentStaysSilent)
{
    XmwSong song = TestSong();
    Cell(song, 0, 0) = {49, 0, 0, 0, 0};
    SongPlayer player(song);
    player.Tick();
    // Channels count instruments from 0, so 0 here is the song's first instrument. A note without
    // an instrument number uses it but does not reset its envelope and fade-out.
    EXPECT_EQ(player.Channel().instrument, 0);
    EXPECT_EQ(player.Voice().sample, player.module->instruments[0].samples[0]) << "the sample starts";
    EXPECT_EQ(player.Voice().volume, 0) << "but envelope value and fade-out are still 0";
    EXPECT_EQ(player.Voice().gainLeft + player.Voice().gainRight, 0);
}

TEST(SequencerNotes, InstrumentBeyondTheCountRampsTheOldNoteOut)
{
    XmwSong song = TestSong();
    Cell(song, 0, 0) = {49, 1, 0, 0, 0};
    Cell(song, 0, 1) = {49, 5, 0, 0, 0};
    SongPlayer player(song);
    // Six ticks play row 0 and the seventh is the first of row 1, where the bad instrument number
    // is read.
    player.Tick(7);
    // Instrument 5 in the cell is index 4, and the channel keeps it although no such instrument
    // exists.
    EXPECT_EQ(player.Channel().instrument, 4);
    EXPECT_EQ(player.Channel().voice, &mixVoices[32]);
    // The new note takes the twin voice as any note would, but with EmptySample. Voice 0 keeps its
    // own sample because it needs something to play while its gain falls to 0.
    EXPECT_EQ(mixVoices[32].sample, &EmptySample);
    EXPECT_EQ(mixVoices[32].volume, 0);
    EXPECT_EQ(mixVoices[0].sample, player.module->instruments[0].samples[0]) << "the old note plays on";
    EXPECT_EQ(mixVoices[0].gainLeft, 0);
    EXPECT_EQ(mixVoices[0].gainRight, 0);
}

TEST(SequencerNotes, KeyOff)
{
    // Fade-out starts from 65536 and loses twice the instrument's fadeout each tick, here 2 *
    // 0x100 = 0x200. It counts down in both cases, but only the envelope lets the note sound on:
    // 127 * 65024 / 65536 is 126 after rounding down.
    struct Case {
        const char* name;
        bool envelope;
        int32_t voiceVolume, fadeout;
    } cases[] = {
        {"without a volume envelope the note is silent at once", false, 0, 65536 - 0x200},
        {"with an envelope the fade-out starts on the key-off tick", true, 126, 65536 - 0x200},
    };
    for (const Case& c : cases) {
        XmwSong song = TestSong();
        XmwInstrument& instrument = song.instruments[0];
        instrument.fadeout = 0x100;
        if (c.envelope) {
            // The envelope is flat at 64, so a drop in the voice volume can only come from the
            // fade-out.
            instrument.volume.points = {{0, 64}, {100, 64}};
            instrument.volume.flags = 1;
        }
        Cell(song, 0, 0) = {49, 1, 0, 0, 0};
        Cell(song, 0, 1) = {XmKeyOffNote, 0, 0, 0, 0};
        SongPlayer player(song);
        player.Tick(7);
        EXPECT_EQ(player.Channel().keyOff, 1) << c.name;
        EXPECT_EQ(player.Channel().fadeoutVolume, c.fadeout) << c.name;
        EXPECT_EQ(player.Voice().volume, c.voiceVolume) << c.name;
    }
}

TEST(SequencerNotes, NotesAlternateBetweenTwinVoices)
{
    XmwSong song = TestSong();
    for (int row = 0; row < 5; ++row)
        Cell(song, 0, row) = {49, 1, 0, 0, 0};
    SongPlayer player(song);
    std::vector<int32_t> voices;
    for (int row = 0; row < 4; ++row) {
        // Six ticks are one whole row, so each pass sees the voice of one new note.
        player.Tick(6);
        voices.push_back(player.Voice().index);
        // XOR with 32 gives the other voice of the pair: 0 becomes 32 and 32 becomes 0. The first
        // pass skips the check because no note came before it.
        const MixVoice& old = mixVoices[player.Voice().index ^ 32];
        if (row > 0) {
            EXPECT_EQ(old.gainLeft + old.gainRight, 0) << "the previous note ramps down";
        }
    }
    EXPECT_EQ(voices, (std::vector<int32_t>{0, 32, 0, 32}));

    // A note whose sample has ended (the mixer cleared it) leaves its voice free.
    player.Voice().sample = nullptr;
    // Row 3 played on voice 32 and this tick starts the note of row 4. With that voice's sample
    // gone there is nothing to ramp down, so the note stays on 32 instead of moving to 0.
    player.Tick();
    EXPECT_EQ(player.Voice().index, 32);
}

TEST(SequencerNotes, FullVolumeAtCentrePanning)
{
    XmwSong song = TestSong();
    Cell(song, 0, 0) = {49, 1, 0, 0, 0};
    SongPlayer player(song);
    player.Tick();
    // Full volume is 127 and pan 128 is the middle, so each side gets half: 63.5, rounded down to
    // 63.
    EXPECT_EQ(player.Voice().volume, 127);
    EXPECT_EQ(player.Voice().pan, 128);
    EXPECT_EQ(player.Voice().gainLeft, 63);
    EXPECT_EQ(player.Voice().gainRight, 63);
}

TEST(PeriodTable, AmigaPeriods)
{
    // Notes count from 0 here, so 48 is the C-4 that a cell stores as 49. Four octaves down double
    // the period four times: 1712 * 16 = 27392. A finetune of 64 is half a semitone; positive
    // values raise the pitch and so shorten the period.
    struct Case {
        int note, finetune;
        int32_t period;
    } cases[] = {{48, 0, 1712}, {0, 0, 27392}, {48, 64, 1664}, {48, -64, 1762}};
    for (const Case& c : cases)
        EXPECT_EQ(AmigaPeriod(c.note, c.finetune), c.period) << c.note << " " << c.finetune;
}

TEST(PeriodTable, NotesToPeriodsAndSteps)
{
    // A linear period falls by 64 per semitone: C-4 is 4608 and an octave up is 4608 - 12 * 64 =
    // 3840, which doubles the frequency. Finetune -128 adds 128 / 2 = 64, a full semitone down.
    // The Amiga frequency is a division, 14317056 / 1712, which rounds down to 8362 instead of
    // 8363.
    struct Case {
        bool linear;
        uint8_t note;
        int8_t relativeNote, finetune;
        int32_t period;
        int64_t frequency;
    } cases[] = {
        {true, 49, 0, 0, 4608, 8363},     // C-4
        {true, 61, 0, 0, 3840, 16726},    // an octave up
        {true, 49, 12, 0, 3840, 16726},   // the same through the relative note
        {true, 49, 0, -128, 4672, 7893},  // a finetune step is half a period
        {false, 49, 0, 0, 1712, 8362},
    };
    for (const Case& c : cases) {
        XmwSong song = TestSong();
        song.linear = c.linear;
        song.instruments[0].samples[0].relativeNote = c.relativeNote;
        song.instruments[0].samples[0].finetune = c.finetune;
        Cell(song, 0, 0) = {c.note, 1, 0, 0, 0};
        SongPlayer player(song);
        player.Tick();
        EXPECT_EQ(player.Channel().period, c.period) << c.period;
        EXPECT_EQ(VoiceFrequency(c.linear, c.period, 0), c.frequency) << c.period;
        EXPECT_EQ(player.Voice().stepWhole, c.frequency / outputRate);
        // The step is the frequency over the output rate, split into a whole part and a fraction
        // in units of 1 / 2^32. The frequency is 64 bits wide so that the remainder can be shifted
        // by 32 without overflow.
        EXPECT_EQ(player.Voice().stepFrac, uint32_t(((c.frequency % outputRate) << 32) / outputRate));
    }
}

TEST(PeriodTable, FrequencyFloorAndCeiling)
{
    EXPECT_EQ(VoiceFrequency(true, 20000, 0), 100) << "far below hearing";
    EXPECT_EQ(VoiceFrequency(false, -5, 0), 100) << "a negative Amiga period";
    // The third argument is added to the period, which makes it 1 here, so the result is the Amiga
    // clock constant itself.
    EXPECT_EQ(VoiceFrequency(false, 1712, -1712 + 1), 14317056);
    EXPECT_GT(VoiceFrequency(true, -PeriodLimit, 0), 0) << "stays representable";
}

}  // namespace
