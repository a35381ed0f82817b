/*
 * Checks the mixer by writing entries of mixVoices directly, mixing a chosen number of frames into
 * a float buffer and comparing the samples and the voice's end state with values worked out by
 * hand. Play fills slot 0 and returns a reference into that shared array, so a test can still
 * change direction or gains before Mix and read the state after it. Output is interleaved, left at
 * 2 * k and right at 2 * k + 1. The clock tests work one level higher: they install a tick handler
 * on the fixture's module and call FillBlock, which mixes into pcmRing and advances fillIndex.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "tests/support/MusicTestSupport.h"
#include "music/MixKernels.h"
#include "music/Mixer.h"
#include "music/OfflineRender.h"

namespace {

constexpr uint32_t Epsilon = 0xFFFFFFFF;  // the fraction of a position 2^-32 below a whole sample

class MixerTest : public OfflineMixerTest {
protected:
    // A voice playing the sample with settled gains (no ramp pending).
    static MixVoice& Play(const TestSample& ts, int32_t pos, uint32_t frac = 0, int32_t whole = 1,
                          uint32_t stepFrac = 0, int gain = 255)
    {
        MixVoice& v = mixVoices[0];
        // The voice keeps a plain pointer, so ts must outlive every Mix that follows.
        v.sample = const_cast<XmSample*>(&ts.sample);
        v.samplePos = pos;
        v.samplePosFrac = frac;
        v.stepWhole = whole;
        v.stepFrac = stepFrac;
        v.playDirection = PlayForward;
        v.gainLeft = v.rampGoalLeft = gain;
        v.gainRight = v.rampGoalRight = 0;
        // Applied gains are in 1/256 of a gain unit, so 255 is stored as 65280. Gain, goal and
        // applied value have to agree, otherwise the next mix would start a ramp.
        v.appliedLeft = gain * 256;
        v.appliedRight = 0;
        v.rampRemaining = 0;
        return v;
    }

    static std::vector<float> Mix(int32_t frames)
    {
        std::vector<float> out(2 * size_t(frames));
        MixVoices(out.data(), frames);
        return out;
    }
};

// Each value encodes its own index, so an output sample divided by scale tells which frame was
// read.
std::vector<int16_t> Ascending(int n, int scale)
{
    std::vector<int16_t> pcm;
    for (int i = 0; i < n; ++i)
        pcm.push_back(int16_t(i * scale));
    return pcm;
}

TEST_F(MixerTest, ForwardLoopPlaysTheLoopOverAndOver)
{
    TestSample ts(Ascending(40, 100), LoopForward, 10, 20);
    Play(ts, 25);
    const std::vector<float> out = Mix(65);
    std::vector<int> positions = {25, 26, 27, 28, 29};
    // The loop covers 10 to 29. Five frames reach its end, then entry 5 is position 10, entry 24
    // is 29 and entry 25 is 10 again: three full rounds in 65 frames.
    while (positions.size() < 65)
        positions.push_back(10 + int(positions.size() - 5) % 20);
    for (int k = 0; k < 65; ++k) {
        EXPECT_EQ(out[2 * k], float(positions[k] * 100)) << "frame " << k;
        EXPECT_EQ(out[2 * k + 1], 0.0f);
    }
}

TEST_F(MixerTest, LastLoopFrameInterpolatesTowardsTheLoopStart)
{
    TestSample ts(Ascending(40, 100), LoopForward, 10, 20);
    Play(ts, 29, 0, 0, 0x80000000u);  // step 0.5
    const std::vector<float> out = Mix(2);
    EXPECT_EQ(out[0], 2900.0f);
    // Frame 1 is read at 29.5. Were data[30] still its own 3000, the result would be 2950 instead
    // of 1950.
    EXPECT_EQ(out[2], (2900.0f + 1000.0f) / 2);  // data[30] is the guard copy of data[10]
}

TEST_F(MixerTest, PingPongHasAPeriodOfFortyFrames)
{
    TestSample ts(Ascending(40, 100), LoopPingPong, 10, 20);
    // Every length starts afresh from position 10 and is mixed in one call, so the end state is
    // checked at each point of two periods. With k = 0 nothing may move.
    for (int k = 0; k <= 85; ++k) {
        MixVoice& v = Play(ts, 10);
        Mix(k);
        // Phase 19 is position 29. One more step reaches 30, which reflects to 30 - 2^-32 and is
        // stored as 29 plus Epsilon. Phase 39 is 11 - 2^-32, and the next step turns back to
        // exactly 10, so no error builds up from one period to the next.
        const int phase = k % 40;
        if (phase < 20) {
            EXPECT_EQ(v.samplePos, 10 + phase) << k;
            EXPECT_EQ(v.samplePosFrac, 0u) << k;
            EXPECT_EQ(v.playDirection, 1) << k;
        } else {  // 30 - 2^-32, 29 - 2^-32, ..., 11 - 2^-32
            EXPECT_EQ(v.samplePos, 29 - (phase - 20)) << k;
            EXPECT_EQ(v.samplePosFrac, Epsilon) << k;
            EXPECT_NE(v.playDirection, 1) << k;
        }
    }
}

TEST_F(MixerTest, PingPongTurnsInsideALoopStartingAtZero)
{
    // Landing exactly on the loop start going backward must not reflect to 0 - 2^-32,
    // which would read before the sample.
    TestSample ts(Ascending(30, 100), LoopPingPong, 0, 20);
    MixVoice& v = Play(ts, 10);
    v.playDirection = 2;
    const std::vector<float> out = Mix(13);
    for (int k = 0; k <= 10; ++k)
        EXPECT_EQ(out[2 * k], float((10 - k) * 100)) << k;
    EXPECT_EQ(out[2 * 11], 100.0f);  // 1 - 2^-32 interpolates to data[1]
    // The step from 0 to -1 reflects to 1 - 2^-32, where frame 11 is read. Frame 12 is read at 2 -
    // 2^-32, and the step after it leaves 3 - 2^-32.
    EXPECT_EQ(v.samplePos, 2);
    EXPECT_EQ(v.samplePosFrac, Epsilon);
    EXPECT_EQ(v.playDirection, 1);
    EXPECT_EQ(v.sample, &ts.sample);
}

TEST_F(MixerTest, PingPongBouncesOffBothEndsOfATinyLoopAtTheStart)
{
    // A step longer than the loop's end overshoots it by more than the end itself: the
    // reflection lands below zero and must bounce off the loop start again, not stop.
    TestSample ts(Ascending(16, 100), LoopPingPong, 0, 2);
    // Roughly: 0 goes to 2.7 and reflects to 1.3, then backward to -1.4 and reflects to 1.4, then
    // forward to 4.1, which reflects to -0.1 and needs the second bounce.
    MixVoice& v = Play(ts, 0, 0, 2, 0xB3333333u);  // step 2.7
    for (int chunk = 0; chunk < 50; ++chunk) {
        Mix(7);
        ASSERT_EQ(v.sample, &ts.sample) << chunk;
        ASSERT_GE(v.samplePos, 0) << chunk;
        ASSERT_LT(v.samplePos, 2) << chunk;
    }
}

TEST_F(MixerTest, PositionOutsideTheSampleEndsTheVoice)
{
    // Positions the sequencer never sets, in either direction: the voice ends instead of
    // reading outside the sample.
    TestSample ts(Ascending(30, 100), LoopPingPong, 0, 20);
    // The data has 30 frames, so 30 is the first index past it. Four cases remain after the skip:
    // -1 in both directions, 30 and 1000 backward only.
    for (const int32_t pos : {-1, 30, 1000}) {
        for (const int32_t direction : {PlayForward, PlayBackward}) {
            if (direction == PlayForward && pos >= 0)
                continue;  // forward past the end is the loop's business
            MixVoice& v = Play(ts, pos);
            v.playDirection = direction;
            const std::vector<float> out = Mix(4);
            EXPECT_EQ(v.sample, nullptr) << pos << " " << direction;
            EXPECT_EQ(out[0], 0.0f) << pos << " " << direction;
        }
    }
}

TEST_F(MixerTest, OneShotEndsAfterItsLength)
{
    TestSample ts(std::vector<int16_t>(100, 1000), LoopNone);
    MixVoice& v = Play(ts, 0);
    // After 99 frames the voice stands on its last frame and is still alive. The hundredth frame
    // is played, then the voice ends with a null sample and position 0.
    Mix(99);
    EXPECT_EQ(v.sample, &ts.sample);
    EXPECT_EQ(v.samplePos, 99);
    Mix(1);
    EXPECT_EQ(v.sample, nullptr);
    EXPECT_EQ(v.samplePos, 0);

    // The same end in the middle of one call: frame 99 still sounds and the rest of the buffer
    // stays zero.
    Play(ts, 0);
    const std::vector<float> out = Mix(150);
    EXPECT_EQ(out[2 * 99], 1000.0f);
    EXPECT_EQ(out[2 * 100], 0.0f);
}

TEST_F(MixerTest, SilentVoiceIsSkippedAndUntouched)
{
    MixVoice& v = mixVoices[5];
    // A recognisable fill in every field, so that a write to the skipped voice shows up in the
    // comparison. Only the null sample marks it as silent.
    memset(static_cast<void*>(&v), 0x5A, sizeof v);
    v.sample = nullptr;
    MixVoice before = v;
    const std::vector<float> out = Mix(10);
    EXPECT_EQ(memcmp(&before, &v, sizeof v), 0);
    for (float f : out)
        EXPECT_EQ(f, 0.0f);
}

TEST_F(MixerTest, SettledVoiceWithOneSideSilentIsStillMixed)
{
    // Hard-panned voices: one gain 0, the other not. Nine frames take the four-frame path
    // twice and the odd last frame once; the silent side gets exactly nothing.
    const struct {
        int32_t left, right;
        const char* why;
    } cases[] = {
        {255, 0, "full left"},
        {0, 255, "full right"},
        {0, 37, "quiet, right only"},
        {90, 0, "quiet, left only"},
    };
    TestSample ts(std::vector<int16_t>(64, 10000), LoopForward, 0, 64);
    for (const auto& c : cases) {
        MixVoice& v = Play(ts, 0);
        // Play sets up the left side only. Both sides are given gain, goal and applied value
        // together here, so that the voice counts as settled and no ramp begins.
        v.gainLeft = v.rampGoalLeft = c.left;
        v.gainRight = v.rampGoalRight = c.right;
        v.appliedLeft = c.left * 256;
        v.appliedRight = c.right * 256;
        const std::vector<float> out = Mix(9);
        for (int k = 0; k < 9; ++k) {
            EXPECT_FLOAT_EQ(out[2 * k], 10000.0f * float(c.left) / 255.0f) << c.why << ", frame " << k;
            EXPECT_FLOAT_EQ(out[2 * k + 1], 10000.0f * float(c.right) / 255.0f) << c.why << ", frame " << k;
        }
        EXPECT_EQ(v.samplePos, 9) << c.why;
    }
}

TEST_F(MixerTest, GainRampsOverRampSamplesFrames)
{
    TestSample ts(std::vector<int16_t>(40, 10000), LoopForward, 0, 20);  // segments end inside the ramp
    MixVoice& v = Play(ts, 0, 0, 1, 0, 0);
    // Only the wanted gain changes. Its difference from rampGoalLeft is what makes the next mix
    // start a ramp.
    v.gainLeft = 100;
    const std::vector<float> out = Mix(128);
    // About 30.64 per frame. Frame 0 is still silent and frame 127 is one step short of the goal,
    // which is reached only after the 128th frame.
    const double perFrame = 10000.0 * 100 / 255 / 128;
    for (int k = 0; k < 128; ++k)
        EXPECT_NEAR(out[2 * k], perFrame * k, 0.1) << k;  // applied gains are rounded per segment
    EXPECT_EQ(v.appliedLeft, 25600);
    EXPECT_EQ(v.rampRemaining, 0);
    EXPECT_EQ(v.rampIncLeft, 0.0f);
    const std::vector<float> settled = Mix(3);
    EXPECT_FLOAT_EQ(settled[0], 10000.0f * 100 / 255);
}

TEST_F(MixerTest, GainChangeMidRampStartsANewRamp)
{
    TestSample ts(std::vector<int16_t>(400, 10000), LoopForward, 0, 400);
    MixVoice& v = Play(ts, 0, 0, 1, 0, 0);
    v.gainLeft = 100;
    Mix(64);
    EXPECT_EQ(v.rampRemaining, 64);
    // Half of the way to 100 * 256 = 25600, give or take the rounding of the applied gain.
    EXPECT_NEAR(v.appliedLeft, 12800, 1);
    v.gainLeft = 0;
    // Had the 64 frames left of the first ramp been kept, the new one would be over by now.
    Mix(127);
    EXPECT_EQ(v.rampRemaining, 1);  // a fresh ramp of 128 frames from the gain reached
    Mix(1);
    EXPECT_EQ(v.appliedLeft, 0);
    EXPECT_EQ(v.rampRemaining, 0);
}

TEST(MixerClip, RoundsTiesToEvenAndClamps)
{
    const float in[] = {2.5f, 3.5f, -2.5f, -3.5f, 0.49f, 40000.0f, -40000.0f, 32767.5f, -32768.5f, 1e30f};
    // 32767.5 would round to 32768, which does not fit, so it clamps. 1e30 is beyond a 32-bit
    // integer too, so the clamp has to come before any conversion to one.
    const int16_t expected[] = {2, 4, -2, -4, 0, 32767, -32768, 32767, -32768, 32767};
    int16_t out[10];
    // The count is in stereo frames: 5 frames are the 10 samples.
    ClipToPcm16(out, in, 5);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(out[i], expected[i]) << in[i];
    int16_t untouched[2] = {7, 7};
    ClipToPcm16(untouched, in, 0);
    ClipToPcm16(nullptr, in, 1);
    EXPECT_EQ(untouched[0], 7);
}

TEST(MixerClock, ApplyBpmMatchesTheIntegerFormula)
{
    XmModule m{};
    for (int bpm = 1; bpm <= 999; ++bpm) {
        ApplyBpm(&m, bpm);
        // The product is formed before the division, which truncates: at 44100 Hz, 125 BPM gives
        // 220500 / 250 = 882 frames and 32 BPM gives 220500 / 64 = 3445.
        ASSERT_EQ(m.samplesPerTick, outputRate * 5 / (2 * bpm)) << bpm;
        ASSERT_EQ(m.bpm, bpm);
    }
    ApplyBpm(&m, 0);  // guarded: never a zero or infinite tick
    EXPECT_EQ(m.samplesPerTick, outputRate * 5 / 2);
    ApplyBpm(&m, -7);
    EXPECT_GT(m.samplesPerTick, 0);
}

std::vector<int> tickStarts;  // one entry per call of the tick handler

void RecordTick(XmModule*)
{
    tickStarts.push_back(0);
}

void SpeedUpOnFirstTick(XmModule* m)
{
    // Works only if the test has cleared tickStarts; entries left by an earlier test would keep
    // the tempo from changing. At 250 BPM a tick is 220500 / 500 = 441 frames.
    if (tickStarts.empty())
        ApplyBpm(m, 250);
    tickStarts.push_back(0);
}

TEST_F(MixerTest, ClockTicksEveryTickSamples)
{
    EXPECT_EQ(outputRate, 44100);
    EXPECT_EQ(module.samplesPerTick, 882);
    tickStarts.clear();
    module.tickHandler = RecordTick;
    FillBlock();
    EXPECT_EQ(tickStarts.size(), 2u);  // one full tick and 2 frames of the next
    EXPECT_EQ(module.tickSamplesLeft, 880);
    // The block of 884 frames uses up the 880 left over and takes 4 from a third tick, leaving 882
    // - 4 = 878.
    FillBlock();
    EXPECT_EQ(tickStarts.size(), 3u);
    EXPECT_EQ(module.tickSamplesLeft, 878);
}

TEST_F(MixerTest, BpmChangeAppliesToTheTickThatMadeIt)
{
    tickStarts.clear();
    module.tickHandler = SpeedUpOnFirstTick;
    FillBlock();
    EXPECT_EQ(tickStarts.size(), 3u);  // ticks of 441 frames at 0, 441 and 882
    // 1323 - 884 = 439 frames are left. The first tick is already 441 long, so its length must be
    // read after the handler has run.
    EXPECT_EQ(module.tickSamplesLeft, 3 * 441 - 884);
}

TEST_F(MixerTest, FillBlockWritesTheBlockAndWraps)
{
    TestSample ts(std::vector<int16_t>(64, 1000), LoopForward, 0, 64);
    Play(ts, 0);
    FillBlock();
    EXPECT_EQ(fillIndex, 1);
    for (int i = 0; i < blockFrames; ++i) {
        ASSERT_EQ(pcmRing[2 * i], 1000);
        ASSERT_EQ(pcmRing[2 * i + 1], 0);
    }
    EXPECT_EQ(pcmRing[2 * blockFrames], 0);  // the next block is not touched
    // One block is filled already, so blockCount - 1 more bring fillIndex back to 0.
    for (int i = 1; i < blockCount; ++i)
        FillBlock();
    EXPECT_EQ(fillIndex, 0);
}

TEST_F(MixerTest, RenderIsTheSameInAnyChunks)
{
    // Positions must stay inside the sample for any step, loop and start, and mixing in
    // pieces must give exactly what one call gives.
    std::mt19937 rng(20240611);
    const uint8_t kinds[] = {LoopNone, LoopForward, LoopPingPong};
    for (int trial = 0; trial < 400; ++trial) {
        const uint32_t length = 1 + rng() % 300;
        const uint8_t kind = kinds[rng() % 3];
        const uint32_t loopStart = rng() % length;
        // At least 1, and the loop never passes the end of the data: with length 300 and loopStart
        // 299 only a length of 1 is possible.
        const uint32_t loopLength = 1 + rng() % (length - loopStart);
        std::vector<int16_t> pcm(length);
        for (auto& s : pcm)
            s = int16_t(rng());
        TestSample ts(pcm, kind, loopStart, loopLength);

        // Standing still, the smallest fraction, whole and random steps, steps longer than the
        // sample, the largest step that fits and a negative one. The extremes test the position
        // arithmetic against overflow.
        const std::pair<int32_t, uint32_t> steps[] = {
            {0, 0},
            {0, 1},
            {0, 0x00000100},
            {1, 0},
            {0, uint32_t(rng())},
            {int32_t(rng() % 4), uint32_t(rng())},
            {int32_t(rng() % 1000), uint32_t(rng())},
            {INT32_MAX, 0xFFFFFFFF},
            {-5, 0},
        };
        const auto [whole, frac] = steps[rng() % std::size(steps)];
        // A copy, not a reference: both runs must begin from the same state, and mixing changes
        // the slot. Play settles the gains, so no ramp takes part.
        MixVoice start = Play(ts, int32_t(rng() % length), uint32_t(rng()), whole, frac, int(rng() % 256));
        if (kind == LoopPingPong && rng() % 2) {
            // Only ping-pong voices run backward, and they are placed inside the loop to begin
            // with.
            start.playDirection = 2;
            start.samplePos = int32_t(ts.sample.loopStart + rng() % ts.sample.loopLength);
        }

        const int32_t frames = int32_t(rng() % 3000);
        mixVoices[0] = start;
        const std::vector<float> inOneCall = Mix(frames);
        const MixVoice once = mixVoices[0];

        mixVoices[0] = start;
        std::vector<float> pieces;
        for (int32_t done = 0; done < frames;) {
            const int32_t n = std::min<int32_t>(frames - done, 1 + int32_t(rng() % 200));
            const std::vector<float> part = Mix(n);
            pieces.insert(pieces.end(), part.begin(), part.end());
            done += n;
            const MixVoice& v = mixVoices[0];
            // A voice that has ended has no sample to stay inside of.
            if (v.sample) {
                ASSERT_GE(v.samplePos, 0) << "trial " << trial;
                ASSERT_LT(uint32_t(v.samplePos), length) << "trial " << trial;
            }
        }
        // Compared bit for bit in effect, with no tolerance: where the calls are split must not
        // alter even the rounding.
        ASSERT_EQ(pieces, inOneCall) << "trial " << trial;
        EXPECT_EQ(mixVoices[0].samplePos, once.samplePos) << "trial " << trial;
        EXPECT_EQ(mixVoices[0].samplePosFrac, once.samplePosFrac) << "trial " << trial;
        EXPECT_EQ(mixVoices[0].sample, once.sample) << "trial " << trial;
    }
}

}  // namespace
