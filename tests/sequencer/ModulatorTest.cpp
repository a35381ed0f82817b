// Vibrato, tremolo, auto-vibrato, tremor and the envelopes.
#include <gtest/gtest.h>
#include "tests/support/SongFixture.h"
#include "music/Envelopes.h"
#include "music/Modulators.h"
#include "music/XmFile.h"

namespace {

// Checks the per-tick modulators and envelopes at two levels. The direct tests fill a zeroed
// channel by hand, call one function and compare the offset, phase or envelope value it leaves
// there. The others play a song through the player where the result depends on rows, key-off or
// the final voice settings. The channel carries the state between calls: vibrato leaves its phase
// to the caller, whereas tremolo and auto-vibrato advance their own, and the envelope helper can
// be called again to go on from where it stopped.
TEST(ModulatorVibrato, OffsetByPhaseAndWaveform)
{
    struct Case {
        // Runs from -32 to 31, one full wave. The positive half lowers the period, which raises
        // the pitch.
        int8_t phase;
        // The low digit of waveControl; 2 and 3 both give the square here, unlike in the tremolo.
        uint8_t waveform;
        // At the peak 255 x 15 is 3825, >> 7 gives 29, and times 4 that is 116.
        int32_t periodDelta;
    } cases[] = {
        {16, 0, -116}, {-16, 0, 116}, {8, 0, -84}, {0, 0, 0}, {-32, 0, 0},  // sine: 255 at the peak
        {4, 1, -12},   {-4, 1, 12},                                         // ramp
        {5, 2, -116},  {-5, 3, 116},                                        // square
    };
    for (const Case& c : cases) {
        XmChannel channel{};
        channel.vibratoPosition = c.phase;
        channel.vibratoDepth = 15;
        channel.waveControl = c.waveform;
        ApplyVibrato(&channel);
        EXPECT_EQ(channel.periodDelta, c.periodDelta) << int(c.phase) << " wave " << int(c.waveform);
        EXPECT_EQ(channel.vibratoPosition, c.phase) << "the caller advances the phase";
    }
}

// The offset is cut so that volume plus offset stays from 0 to 64. Uncut, the peak is 255 x 15 >>
// 6 = 59.
TEST(ModulatorTremolo, OffsetKeptWithinTheVolumeRange)
{
    struct Case {
        int8_t phase;
        // The tremolo's waveform is the high digit, the vibrato's the low one, so 0x20 selects the
        // square for the tremolo alone.
        uint8_t waveControl;
        int32_t volume, volumeDelta;
    } cases[] = {
        {16, 0x00, 60, 4},                        // 59 limited to 64 - 60
        {-16, 0x00, 10, -10},                     // -59 limited to the volume
        {16, 0x00, 0, 59},    {8, 0x30, 10, 42},  // waveform 3 is the sine
        {0, 0x20, 32, 32},                        // square: 59, limited
    };
    for (const Case& c : cases) {
        XmChannel channel{};
        channel.tremoloPosition = c.phase;
        channel.tremoloDepth = 15;
        channel.tremoloSpeed = 8;
        channel.waveControl = c.waveControl;
        channel.volume = c.volume;
        ApplyTremolo(&channel);
        EXPECT_EQ(channel.volumeDelta, c.volumeDelta) << int(c.phase);
    }
    // A new channel with depth 0, so this part looks at the phase alone: 24 + 8 = 32, one past the
    // end, comes round to -32.
    XmChannel channel{};
    channel.tremoloPosition = 24;
    channel.tremoloSpeed = 8;
    ApplyTremolo(&channel);
    EXPECT_EQ(channel.tremoloPosition, -32) << "the phase wraps after 31";
}

// Positions run from 0 to 255 for one wave. The cases sit on both sides of the jumps: the square
// turns over between 127 and 128, the rising ramp between 128 and 129.
TEST(ModulatorAutoVibrato, WaveTypes)
{
    struct Case {
        uint8_t type;
        int32_t position, offset;
    } cases[] = {
        {0, 0, 0},   {0, 64, 63},  {0, 192, -63},                // sine, truncated
        {1, 0, 64},  {1, 127, 64}, {1, 128, -64},                // square
        {2, 0, 0},   {2, 64, -32}, {2, 128, 64},  {2, 192, 32},  // falling ramp
        {3, 64, 32}, {3, 128, 64}, {3, 129, -64}, {3, 255, -1},  // rising ramp
        {7, 64, 0},                                              // no such wave: none
    };
    for (const Case& c : cases) {
        // Sweep stays 0, which gives the full depth on the first call; with a sweep the expected
        // offsets would start from 0.
        XmInstrument instrument{};
        instrument.autoVibratoType = c.type;
        instrument.autoVibratoDepth = 64;  // depth x wave >> 6 is the wave itself
        XmChannel channel{};
        channel.autoVibratoPosition = c.position;
        ApplyAutoVibrato(&channel, &instrument);
        EXPECT_EQ(channel.periodDelta, c.offset) << "type " << int(c.type) << " at " << c.position;
        // Expected even where the offset is 0, as with type 7.
        EXPECT_TRUE(channel.updateFlags & UpdatePitch);
    }
}

TEST(ModulatorAutoVibrato, SweepGrowsTheDepthAndThePhaseWraps)
{
    XmInstrument instrument{};
    instrument.autoVibratoType = 1;
    instrument.autoVibratoDepth = 64;
    // The depth reaches 64 in 4 ticks, so it grows by 16 per tick: 0, 16, 32, 48, 64, and then it
    // holds.
    instrument.autoVibratoSweep = 4;
    // The six calls use phases 0 to 100, all in the positive half of the square, so the offsets
    // show the depth alone.
    instrument.autoVibratoRate = 20;
    XmChannel channel{};
    std::vector<int32_t> offsets;
    for (int tick = 0; tick < 6; ++tick) {
        // Cleared before each call so that an entry holds the offset of that tick and nothing left
        // from the one before.
        channel.periodDelta = 0;
        ApplyAutoVibrato(&channel, &instrument);
        offsets.push_back(channel.periodDelta);
    }
    EXPECT_EQ(offsets, (std::vector<int32_t>{0, 16, 32, 48, 64, 64}));

    // 200 + 200 = 400, and 400 - 256 = 144.
    instrument.autoVibratoRate = 200;
    channel.autoVibratoPosition = 200;
    ApplyAutoVibrato(&channel, &instrument);
    EXPECT_EQ(channel.autoVibratoPosition, 144);
}

// Both digits count one more than they say: 1 gives 2 ticks on, 2 gives 3 ticks off. The cycle of
// 5 does not fit the row of 6, so the "on" pair at ticks 5 and 6 straddles the row change and
// shows that the count is not restarted there.
TEST(ModulatorTremor, T12IsTwoTicksOnThreeOffAcrossRows)
{
    XmwSong song = TestSong();
    Cell(song, 0, 0) = {49, 1, 0, 0x1D, 0x12};
    // Parameter 00 keeps the lengths from row 0.
    Cell(song, 0, 1) = {0, 0, 0, 0x1D, 0x00};
    SongPlayer player(song);
    EXPECT_EQ(player.Trace(12, [&] { return player.Voice().volume; }),
              (std::vector<int32_t>{127, 127, 0, 0, 0, 127, 127, 0, 0, 0, 127, 127}));
}

// Builds an instrument with just a volume envelope, points in ascending x. The list must not be
// longer than the volumeEnvelope array, and the loop and sustain points stay 0 until the test sets
// them.
XmInstrument EnvelopeInstrument(std::initializer_list<XmEnvelopePoint> points, uint8_t flags)
{
    XmInstrument instrument{};
    int i = 0;
    for (const XmEnvelopePoint& p : points)
        instrument.volumeEnvelope[i++] = p;
    instrument.volumePointCount = uint8_t(i);
    instrument.volumeEnvelopeFlags = flags;
    return instrument;
}

// Collects the value after each step. All progress is kept in the channel, so a second call with
// the same channel continues the envelope, and a zeroed channel starts at the first point.
std::vector<int32_t> StepVolumeEnvelope(XmChannel* channel, const XmInstrument& instrument, int ticks)
{
    std::vector<int32_t> values;
    for (int i = 0; i < ticks; ++i) {
        StepEnvelopes(channel, &instrument);
        values.push_back(channel->volEnvValue);
    }
    return values;
}

TEST(EnvelopeSteps, LinearBetweenPointsThenDone)
{
    // 6.4 less per tick, fractions dropped: 57.6 gives 57 and 51.2 gives 51.
    const XmInstrument instrument = EnvelopeInstrument({{0, 64}, {10, 0}}, EnvelopeOn);
    XmChannel channel{};
    EXPECT_EQ(StepVolumeEnvelope(&channel, instrument, 12),
              (std::vector<int32_t>{64, 57, 51, 44, 38, 32, 25, 19, 12, 6, 0, 0}));
    EXPECT_EQ(channel.volEnvDone, 1);
    EXPECT_TRUE(channel.updateFlags & UpdateVolume);
}

TEST(EnvelopeSteps, LoopIsTestedBeforeSustainAndGoesOnAfterKeyOff)
{
    // The sustain point is also the loop end: the envelope loops instead of holding.
    XmInstrument instrument
        = EnvelopeInstrument({{0, 0}, {2, 64}, {4, 0}}, EnvelopeOn | EnvelopeSustain | EnvelopeLoop);
    instrument.volumeSustainPoint = 2;
    // End and start have the same value and share one tick, so a round takes 4 ticks and 0 is not
    // doubled.
    instrument.volumeLoopStart = 0;
    instrument.volumeLoopEnd = 2;
    XmChannel channel{};
    EXPECT_EQ(StepVolumeEnvelope(&channel, instrument, 9), (std::vector<int32_t>{0, 32, 64, 32, 0, 32, 64, 32, 0}));
    channel.keyOff = 1;
    EXPECT_EQ(StepVolumeEnvelope(&channel, instrument, 4), (std::vector<int32_t>{32, 64, 32, 0}));
    // A looping envelope has no end, so it must not be marked as done.
    EXPECT_EQ(channel.volEnvDone, 0);
}

// Two points at x = 2 leave no width to interpolate over. The second takes a tick of its own: 16
// appears where the way down to 0 would have given 8, and the tick after that is already at the
// last point.
TEST(EnvelopeSteps, ZeroWidthSegmentMovesOn)
{
    const XmInstrument instrument = EnvelopeInstrument({{0, 64}, {2, 32}, {2, 16}, {4, 0}}, EnvelopeOn);
    XmChannel channel{};
    EXPECT_EQ(StepVolumeEnvelope(&channel, instrument, 7), (std::vector<int32_t>{64, 48, 32, 16, 0, 0, 0}));
    EXPECT_EQ(channel.volEnvDone, 1);
}

TEST(EnvelopeSteps, SustainHoldsUntilTheKeyOffTick)
{
    XmwSong song = TestSong();
    XmwEnvelope& envelope = song.instruments[0].volume;
    envelope.points = {{0, 64}, {4, 32}, {8, 0}};
    envelope.sustain = 1;
    envelope.flags = EnvelopeOn | EnvelopeSustain;
    Cell(song, 0, 0) = {49, 1, 0, 0, 0};
    // Row 2 starts at tick 12. That tick still reads 32, and the fall of 8 per tick begins with
    // the next one.
    Cell(song, 0, 2) = {XmKeyOffNote, 0, 0, 0, 0};
    SongPlayer player(song);
    EXPECT_EQ(player.Trace(17, [&] { return player.Channel().volEnvValue; }),
              (std::vector<int32_t>{64, 56, 48, 40, 32, 32, 32, 32, 32, 32, 32, 32, 32, 24, 16, 8, 0}));
    EXPECT_EQ(player.Channel().volEnvDone, 1);
}

// 32 is the neutral height. From the centre, each step above or below it moves the pan by 4: 40
// gives 128 + 8 x 4 = 160, and 64 would give 256 and is held at 255.
TEST(EnvelopeSteps, PanningEnvelopeSwingsThePan)
{
    struct Case {
        uint16_t y;
        int32_t pan;
    } cases[] = {{0, 0}, {32, 128}, {40, 160}, {64, 255}};
    for (const Case& c : cases) {
        XmwSong song = TestSong();
        // Both points have the same height, so the first tick already shows the full effect.
        song.instruments[0].panning.points = {{0, c.y}, {10, c.y}};
        song.instruments[0].panning.flags = EnvelopeOn;
        Cell(song, 0, 0) = {49, 1, 0, 0, 0};
        SongPlayer player(song);
        player.Tick();
        EXPECT_EQ(player.Voice().pan, c.pan) << c.y;
    }
}

// The fade starts on the very tick of the key-off, here the first: 65536 - 16384 = 49152. It stops
// at 0 instead of going below.
TEST(EnvelopeSteps, FadeoutAfterKeyOff)
{
    XmwSong song = TestSong();
    song.instruments[0].fadeout = 0x2000;  // 0x4000 per tick once loaded
    // Held at full height, so the silence at the end comes from the fade and not from the
    // envelope.
    song.instruments[0].volume.points = {{0, 64}, {10, 64}};
    song.instruments[0].volume.flags = EnvelopeOn;
    Cell(song, 0, 0) = {49, 1, 0, 0x14, 0};
    SongPlayer player(song);
    EXPECT_EQ(player.Trace(6, [&] { return player.Channel().fadeoutVolume; }),
              (std::vector<int32_t>{49152, 32768, 16384, 0, 0, 0}));
    EXPECT_EQ(player.Voice().volume, 0);
}

}  // namespace
