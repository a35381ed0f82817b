// Effect commands and the volume column, traced tick by tick at speed 6.
#include <gtest/gtest.h>
#include "tests/support/SongFixture.h"
#include "music/Mixer.h"

namespace {

// Plays short songs built in memory and compares one value per tick with a hand-written list. A
// table entry holds the cells of channel 0, the first tick to trace, a selector for the value and
// the expected numbers. The trace test builds a song from the entry, runs the ticks before the
// trace and then reads the selected value after each further tick. Most selectors read global
// channel state, so the tests keep one player alive at a time. Two further tests cover a jump
// inside an envelope and a finetune that outlives a restart of playback.
enum Field {
    Period,
    PeriodDelta,
    Volume,
    VolumeDelta,
    Panning,
    StartOrRewind,
    VoiceVolume,
    VoicePan,
    VoicePosition,
    GlobalVolume,
    WaveControl,
    KeyOff
};

// Turns a selector into one number, so that a single comparison can serve all the cases.
// Everything but GlobalVolume comes from the global xmChannels array and not from the player
// argument, so the call has to follow the ticks of the song under test. The voice selectors go
// through c.voice, which must point to a voice by then.
int32_t Read(Field field, const SongPlayer& player)
{
    const XmChannel& c = xmChannels[0];
    switch (field) {
    case Period: return c.period;
    case PeriodDelta: return c.periodDelta;
    case Volume: return c.volume;
    case VolumeDelta: return c.volumeDelta;
    case Panning: return c.panning;
    // Masked to the two start bits, because updateFlags also carries bits such as UpdatePitch and
    // UpdateVolume, and those would make the expected lists depend on unrelated work of the tick.
    case StartOrRewind: return c.updateFlags & (StartSample | RewindVoice);
    case VoiceVolume: return c.voice->volume;
    case VoicePan: return c.voice->pan;
    case VoicePosition: return c.voice->samplePos;
    case GlobalVolume: return player.module->globalVolume;
    case WaveControl: return c.waveControl;
    case KeyOff: return c.keyOff;
    }
    // Reached when field matches none of the cases; running off the end without a value would be
    // undefined behaviour.
    return 0;
}

// The table fills these members by position, so a new member belongs at the end with a default, or
// the existing entries shift.
struct TraceCase {
    const char* name;
    // The index is the row number. A cell reads note, instrument, volume column, effect,
    // parameter; {} makes a row that adds nothing of its own.
    std::vector<XmwCell> rows;  // channel 0 from row 0
    // Ticks count from 0 over the whole song, 6 to a row: 5 is the last tick of row 0 and 12 the
    // first of row 2.
    int fromTick;               // first tick traced (6 is the first tick of row 1)
    Field field;
    // Its length is also the number of ticks traced, so a case that is decided on the first tick
    // can list a single value.
    std::vector<int32_t> expected;
    bool amiga = false;
};

// Keeps the restart lists short: {S, 0, S, 0, S, 0} reads as one entry per tick.
constexpr uint8_t S = StartSample;
// Lets the extended effects read as they are named: E, 0x93 is E93. Effects past F go on through
// the alphabet, so G is 0x10, R is 0x1B and X is 0x21.
constexpr uint8_t E = 0x0E;

// Linear periods fall by 64 per semitone: note 49 is 4608, 50 is 4544 and 61 is 3840. Ordinary and
// fine pitch slides move 4 units per parameter step, so 104 takes 16 and E12 takes 8, while X12
// takes just 2. A volume column of 0x10 to 0x50 sets 0 to 64, so 0x4A is 58. Where the first value
// equals the starting one, the effect leaves the first tick of the row alone; volume column slides
// 0x6y, 0x7y, Dy and Ey act on that tick too.
const TraceCase traceCases[] = {
    {"0x37 arpeggio: note, +3, +7 semitones", {{49, 1, 0, 0, 0x37}}, 0, PeriodDelta, {0, 192, 448, 0, 192, 448}},
    {"arpeggio with Amiga periods", {{49, 1, 0, 0, 0x0C}}, 0, PeriodDelta, {0, 0, -856, 0, 0, -856}, true},
    {"104 slides up 16 per later tick", {{49, 1, 0, 1, 0x04}}, 0, Period, {4608, 4592, 4576, 4560, 4544, 4528}},
    {"1FF stops at period 56", {{49, 1, 0, 1, 0xFF}}, 0, Period, {4608, 3588, 2568, 1548, 528, 56}},
    {"204 slides down 16 per later tick", {{49, 1, 0, 2, 0x04}}, 0, Period, {4608, 4624, 4640, 4656, 4672, 4688}},
    {"305 moves 20 per tick and stops on a target 100 below",
     {{49, 1, 0, E, 0x29}, {50, 0, 0, 3, 0x05}, {0, 0, 0, 3, 0}},
     6,
     Period,
     {4644, 4624, 4604, 4584, 4564, 4544, 4544, 4544}},
    {"5xy: tone portamento at the remembered speed",
     {{49, 1, 0, 0, 0}, {0, 0, 0, 3, 0x04}, {53, 0, 0, 5, 0x01}},
     12,
     Period,
     {4608, 4592, 4576, 4560, 4544, 4528}},
    {"5xy: with a volume slide on later ticks",
     {{49, 1, 0, 0, 0}, {0, 0, 0, 3, 0x04}, {53, 0, 0, 5, 0x01}},
     12,
     Volume,
     {64, 63, 62, 61, 60, 59}},
    {"48F vibrato", {{49, 1, 0, 4, 0x8F}}, 0, PeriodDelta, {0, 0, -84, -116, -84, 0}},
    {"6xy goes on with the vibrato's phase",
     {{49, 1, 0, 4, 0x8F}, {0, 0, 0, 6, 0x01}},
     6,
     PeriodDelta,
     {84, 84, 116, 84, 0, -84}},
    {"7xy keeps volume + offset within 64", {{49, 1, 0x30, 7, 0x8F}}, 0, VolumeDelta, {0, 0, 32, 32, 32, 0}},
    {"the last tremolo offset stays in the volume", {{49, 1, 0x30, 7, 0x4F}, {}}, 5, Volume, {32, 64}},
    {"840 pans", {{49, 1, 0, 8, 0x40}}, 0, VoicePan, {64}},
    {"902 starts at frame 512", {{49, 1, 0, 9, 0x02}}, 0, VoicePosition, {512}},
    {"904 is the loop end: no start, the voice is rewound", {{49, 1, 0, 9, 0x04}}, 0, StartOrRewind, {RewindVoice}},
    {"A05 slides on the 5 later ticks", {{49, 1, 0, 0xA, 0x05}}, 0, Volume, {64, 59, 54, 49, 44, 39}},
    {"A40 slides up to 64 and no further", {{49, 1, 0x4A, 0xA, 0x40}}, 0, Volume, {58, 62, 64, 64, 64, 64}},
    {"5x0 slides up to 64 and no further",
     {{49, 1, 0x4C, 0, 0}, {0, 0, 0, 3, 0x04}, {53, 0, 0, 5, 0x30}},
     12,
     Volume,
     {60, 63, 64, 64, 64, 64}},
    {"6x0 slides up to 64 and no further",
     {{49, 1, 0x4C, 4, 0x8F}, {0, 0, 0, 6, 0x30}},
     6,
     Volume,
     {60, 63, 64, 64, 64, 64}},
    {"volume column 0x7y slides up to 64 on every tick",
     {{49, 1, 0x4A, 0, 0}, {0, 0, 0x72, 0, 0}},
     6,
     Volume,
     {60, 62, 64, 64, 64, 64}},
    {"volume column 0x9y slides up once, to 64 at most",
     {{49, 1, 0x4C, 0, 0}, {0, 0, 0x98, 0, 0}},
     6,
     Volume,
     {64, 64}},
    {"A00 repeats the last slide", {{49, 1, 0, 0xA, 0x02}, {0, 0, 0, 0xA, 0x00}}, 6, Volume, {54, 52, 50, 48, 46, 44}},
    {"volume column 0x65 slides on all 6 ticks", {{49, 1, 0x65, 0, 0}}, 0, Volume, {59, 54, 49, 44, 39, 34}},
    {"volume column 0x85 slides once", {{49, 1, 0x85, 0, 0}}, 0, Volume, {59, 59, 59, 59, 59, 59}},
    {"C80 is not clamped and plays louder", {{49, 1, 0, 0xC, 0x80}}, 0, VoiceVolume, {255}},
    {"G20 halves the global volume", {{49, 1, 0, 0x10, 0x20}}, 0, VoiceVolume, {63}},
    {"H02 slides the global volume down",
     {{49, 1, 0, 0x10, 0x20}, {0, 0, 0, 0x11, 0x02}},
     6,
     GlobalVolume,
     {32, 30, 28, 26, 24, 22}},
    {"H20 slides the global volume up to 64 and no further",
     {{49, 1, 0, 0x10, 0x3C}, {0, 0, 0, 0x11, 0x20}},
     6,
     GlobalVolume,
     {60, 62, 64, 64, 64, 64}},
    {"P20 slides the panning right", {{49, 1, 0, 0x19, 0x20}}, 0, Panning, {128, 130, 132, 134, 136, 138}},
    {"P04 slides the panning left", {{49, 1, 0, 0x19, 0x04}}, 0, Panning, {128, 124, 120, 116, 112, 108}},
    {"PF0 slides right up to 255", {{49, 1, 0, 8, 0xF0}, {0, 0, 0, 0x19, 0xF0}}, 6, Panning, {240, 255, 255, 255}},
    {"P0F slides left down to 0", {{49, 1, 0, 8, 0x10}, {0, 0, 0, 0x19, 0x0F}}, 6, Panning, {16, 1, 0, 0}},
    {"RE1 multiplies by 3/2 up to 64", {{49, 1, 0x30, 0x1B, 0xE1}}, 0, Volume, {32, 48, 64, 64, 64, 64}},
    {"R61 takes 2/3", {{49, 1, 0, 0x1B, 0x61}}, 0, Volume, {64, 42, 28, 18, 12, 8}},
    {"R71 halves", {{49, 1, 0, 0x1B, 0x71}}, 0, Volume, {64, 32, 16, 8, 4, 2}},
    {"R51 takes 16 down to 0", {{49, 1, 0, 0x1B, 0x51}}, 0, Volume, {64, 48, 32, 16, 0, 0}},
    {"R81 keeps the volume", {{49, 1, 0, 0x1B, 0x81}}, 0, Volume, {64, 64, 64, 64, 64, 64}},
    {"R01: mode 0 keeps the volume", {{49, 1, 0x30, 0x1B, 0x01}}, 0, Volume, {32, 32, 32, 32, 32, 32}},
    {"R11 takes 1", {{49, 1, 0, 0x1B, 0x11}}, 0, Volume, {64, 63, 62, 61, 60, 59}},
    {"R21 takes 2", {{49, 1, 0, 0x1B, 0x21}}, 0, Volume, {64, 62, 60, 58, 56, 54}},
    {"R31 takes 4", {{49, 1, 0, 0x1B, 0x31}}, 0, Volume, {64, 60, 56, 52, 48, 44}},
    {"R41 takes 8", {{49, 1, 0, 0x1B, 0x41}}, 0, Volume, {64, 56, 48, 40, 32, 24}},
    {"R91 adds 1", {{49, 1, 0x30, 0x1B, 0x91}}, 0, Volume, {32, 33, 34, 35, 36, 37}},
    {"RA1 adds 2", {{49, 1, 0x30, 0x1B, 0xA1}}, 0, Volume, {32, 34, 36, 38, 40, 42}},
    {"RB1 adds 4", {{49, 1, 0x30, 0x1B, 0xB1}}, 0, Volume, {32, 36, 40, 44, 48, 52}},
    {"RC1 adds 8 up to 64", {{49, 1, 0x30, 0x1B, 0xC1}}, 0, Volume, {32, 40, 48, 56, 64, 64}},
    {"RD1 adds 16 up to 64", {{49, 1, 0x30, 0x1B, 0xD1}}, 0, Volume, {32, 48, 64, 64, 64, 64}},
    {"RF1 doubles up to 64", {{49, 1, 0x24, 0x1B, 0xF1}}, 0, Volume, {20, 40, 64, 64, 64, 64}},
    {"R81 restarts on every later tick", {{49, 1, 0, 0x1B, 0x81}}, 0, StartOrRewind, {S, S, S, S, S, S}},
    {"R02 restarts every second tick", {{49, 1, 0, 0x1B, 0x02}}, 0, StartOrRewind, {S, 0, S, 0, S, 0}},
    {"X12 extra fine up", {{49, 1, 0, 0x21, 0x12}}, 0, Period, {4606, 4606}},
    {"X22 extra fine down", {{49, 1, 0, 0x21, 0x22}}, 0, Period, {4610, 4610}},
    {"E12 fine up", {{49, 1, 0, E, 0x12}}, 0, Period, {4600, 4600}},
    {"E22 fine down", {{49, 1, 0, E, 0x22}}, 0, Period, {4616, 4616}},
    {"E47 then E75 set the waveforms", {{49, 1, 0, E, 0x47}, {0, 0, 0, E, 0x75}}, 5, WaveControl, {0x07, 0x57}},
    {"E8C pans", {{49, 1, 0, E, 0x8C}}, 0, Panning, {192}},
    {"EA3 fine volume up", {{49, 1, 0x30, E, 0xA3}}, 0, Volume, {35, 35}},
    {"EB3 fine volume down", {{49, 1, 0x30, E, 0xB3}}, 0, Volume, {29, 29}},
    {"E93 restarts on tick 3 only", {{49, 1, 0, E, 0x93}}, 0, StartOrRewind, {S, 0, 0, S, 0, 0}},
    {"E90 does nothing", {{49, 1, 0, E, 0x90}}, 0, StartOrRewind, {S, 0, 0, 0, 0, 0}},
    {"EC0 does nothing", {{49, 1, 0, E, 0xC0}}, 0, Volume, {64, 64, 64, 64, 64, 64}},
    {"EC2 cuts from tick 2", {{49, 1, 0, E, 0xC2}}, 0, Volume, {64, 64, 0, 0, 0, 0}},
    {"ED3: the old pitch until tick 3",
     {{49, 1, 0x30, 0, 0}, {61, 1, 0, E, 0xD3}},
     6,
     Period,
     {4608, 4608, 4608, 3840, 3840, 3840}},
    {"ED3: the old volume until the instrument resets",
     {{49, 1, 0x30, 0, 0}, {61, 1, 0, E, 0xD3}},
     6,
     Volume,
     {32, 32, 32, 64, 64, 64}},
    {"ED3: the note starts on tick 3",
     {{49, 1, 0x30, 0, 0}, {61, 1, 0, E, 0xD3}},
     6,
     StartOrRewind,
     {0, 0, 0, S, 0, 0}},
    {"ED0 never starts the note", {{49, 1, 0, 0, 0}, {61, 1, 0, E, 0xD0}}, 6, StartOrRewind, {0, 0, 0, 0, 0, 0}},
    {"K00 releases the key", {{49, 1, 0, 0x14, 0}}, 0, KeyOff, {1}},
    {"volume column 0x30 sets 32", {{49, 1, 0x30, 0, 0}}, 0, Volume, {32}},
    {"volume column Ay and By vibrate on later ticks",
     {{49, 1, 0xA8, 0, 0}, {0, 0, 0xBF, 0, 0}},
     6,
     PeriodDelta,
     {0, 0, -84, -116, -84, 0}},
    {"volume column C4 pans", {{49, 1, 0xC4, 0, 0}}, 0, Panning, {64}},
    {"volume column D2 slides left on every tick", {{49, 1, 0xD2, 0, 0}}, 0, Panning, {126, 124, 122, 120, 118, 116}},
    {"volume column E2 slides right on every tick", {{49, 1, 0xE2, 0, 0}}, 0, Panning, {130, 132, 134, 136, 138, 140}},
    {"volume column F1 is a tone portamento at speed 16",
     {{49, 1, 0, 0, 0}, {53, 0, 0xF1, 0, 0}},
     6,
     Period,
     {4608, 4544, 4480, 4416, 4352, 4352}},
    {"volume column F1 does not start the note", {{49, 1, 0, 0, 0}, {53, 0, 0xF1, 0, 0}}, 6, StartOrRewind, {0}},
    {"volume column and effect portamento both act",
     {{49, 1, 0, 0, 0}, {53, 0, 0xF1, 3, 0x10}},
     6,
     Period,
     {4608, 4480, 4352, 4352}},
};

// Runs the whole table in one test; a failing case is reported by its name and the later ones
// still run.
TEST(EffectTrace, TickByTick)
{
    for (const TraceCase& c : traceCases) {
        // A fresh song for each case, so that cells and the period mode do not carry over.
        XmwSong song = TestSong();
        song.linear = !c.amiga;
        for (size_t row = 0; row < c.rows.size(); ++row)
            Cell(song, 0, int(row)) = c.rows[row];
        SongPlayer player(song);
        // Plays the lead-in, whose effects set up the state the trace starts from. With 6, all of
        // row 0 has been played and the next tick is the first of row 1; with 0 nothing runs, and
        // the first traced value belongs to the tick that reads row 0.
        player.Tick(c.fromTick);
        // Trace runs a tick before each reading, so the first number is the state after tick
        // fromTick, not before it.
        EXPECT_EQ(player.Trace(int(c.expected.size()), [&] { return Read(c.field, player); }), c.expected) << c.name;
    }
}

// The jump takes effect on the tick that reads the cell, and from there the envelope steps on as
// usual.
TEST(EffectEnvelopePosition, L05JumpsHalfwayAndContinues)
{
    XmwSong song = TestSong();
    // Falls by 6.4 per tick. Position 5 gives 32, then 25.6, 19.2, 12.8 and 6.4 lose their
    // fractions, and position 10 gives 0.
    song.instruments[0].volume.points = {{0, 64}, {10, 0}};
    song.instruments[0].volume.flags = 1;
    Cell(song, 0, 0) = {49, 1, 0, 0x15, 0x05};
    SongPlayer player(song);
    // Seven ticks: six to go from position 5 to the last point at 10, and one more to show that
    // the value stays there.
    EXPECT_EQ(player.Trace(7, [&] { return player.Channel().volEnvValue; }),
              (std::vector<int32_t>{32, 25, 19, 12, 6, 0, 0}));
    EXPECT_EQ(player.Channel().volEnvDone, 1);
}

// The effect changes the loaded sample and not just the channel, which is why the new pitch
// survives both the wrap of the song and a reset.
TEST(EffectFinetune, E5FLastsForLaterNotesAndAfterARestart)
{
    // One channel and two rows make a song of 12 ticks, short enough to wrap within the test.
    XmwSong song = TestSong(1, 2);
    Cell(song, 0, 0) = {49, 1, 0, E, 0x5F};
    // No instrument number here: the note has to find the new finetune through the instrument
    // already on the channel.
    Cell(song, 0, 1) = {49, 0, 0, 0, 0};
    SongPlayer player(song);
    player.Tick();
    EXPECT_EQ(player.Channel().notePeriod, 4608) << "this note was read before the effect";
    // Tick 6, the first of row 1. The period is now 7 lower, half of the finetune 15 with the
    // fraction dropped.
    player.Tick(6);
    EXPECT_EQ(player.Channel().notePeriod, 4601);
    player.Tick(6);  // the song runs off its end and starts over
    EXPECT_EQ(player.module->row, 0);
    // Row 0 again, and its note is still read before its effect; this time the finetune from the
    // first pass is already in the sample.
    EXPECT_EQ(player.Channel().notePeriod, 4601);
    ResetPlayback(player.module);  // playback started again
    player.Tick();
    EXPECT_EQ(player.Channel().notePeriod, 4601);
    // The place where the value is kept; a fresh load of the song would be needed to get the old
    // pitch back.
    EXPECT_EQ(player.module->instruments[0].samples[0]->finetune, 15);
}

}  // namespace
