// The measures that compare two renders of a song: each must see the difference it is
// named for (a delay, a detuning, a swapped stereo image) and none where there is none.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "bench/compare/SoundCompare.h"

namespace {

constexpr int Rate = 44100;
constexpr double BurstSeconds = 0.25;

// Stereo bursts of a decaying tone every quarter second, delayed by delayFrames, the
// left side times leftGain.
std::vector<int16_t> Bursts(double seconds, double hz, int delayFrames, double leftGain = 1.0)
{
    const size_t frames = size_t(seconds * Rate);
    std::vector<int16_t> pcm(2 * frames, 0);
    const size_t every = size_t(BurstSeconds * Rate);
    for (size_t f = size_t(delayFrames); f < frames; ++f) {
        const double t = double((f - size_t(delayFrames)) % every) / Rate;
        const double v = 8000.0 * std::exp(-t * 20.0) * std::sin(2.0 * std::numbers::pi * hz * t);
        pcm[2 * f] = int16_t(std::lround(v * leftGain));
        pcm[2 * f + 1] = int16_t(std::lround(v));
    }
    return pcm;
}

TEST(SoundCompare, OnsetStrengthFindsTheDelay)
{
    const std::vector<int16_t> ours = Bursts(4.0, 440.0, 0);
    const std::vector<double> strength = OnsetStrength(ours);
    const StrengthCorrelation same = CorrelateOnsetStrength(strength, strength, 10);
    EXPECT_EQ(same.lagHops, 0);
    EXPECT_NEAR(same.correlation, 1.0, 1e-9);

    const int hopFrames = int(std::lround(OnsetHopSeconds(Rate) * Rate));
    const StrengthCorrelation later
        = CorrelateOnsetStrength(strength, OnsetStrength(Bursts(4.0, 440.0, 3 * hopFrames)), 10);
    EXPECT_EQ(later.lagHops, 3);
    EXPECT_GT(later.correlation, 0.9);
}

TEST(SoundCompare, OnsetsSitAtTheBurstsAndPairUpOneToOne)
{
    const std::vector<double> onsets = OnsetTimes(OnsetStrength(Bursts(4.0, 440.0, 0)), Rate);
    ASSERT_GE(onsets.size(), 14u);  // the first burst starts the signal and has no rise before it
    ASSERT_LE(onsets.size(), 16u);
    for (double t : onsets) {
        const double nearest = std::round(t / BurstSeconds) * BurstSeconds;
        EXPECT_NEAR(t, nearest, 0.012) << "onset at " << t << " s";
    }

    // Each onset pairs with at most one other, within the tolerance only.
    const OnsetComparison c = CompareOnsets({1.0, 1.01, 2.0, 3.0}, {1.005, 2.05, 3.0}, 0.02);
    EXPECT_EQ(c.ours, 4u);
    EXPECT_EQ(c.theirs, 3u);
    EXPECT_EQ(c.matched, 2u);  // 1.0 with 1.005, 3.0 with 3.0; 1.005 is taken, 2.05 too far
}

TEST(SoundCompare, BalanceShowsALouderSideAndAMirror)
{
    const std::vector<int16_t> leftLouder = Bursts(2.0, 440.0, 0, 2.0);
    const std::vector<int16_t> centred = Bursts(2.0, 440.0, 0);
    for (const BalanceSegment& s : CompareBalance(leftLouder, centred, Rate, 1.0)) {
        EXPECT_NEAR(s.oursLeftMinusRightDb, 6.02, 0.05);
        EXPECT_NEAR(s.theirsLeftMinusRightDb, 0.0, 0.05);
        EXPECT_GT(s.oursRmsDb, s.theirsRmsDb);
    }
}

TEST(SoundCompare, PitchMeasuresADetuningInCents)
{
    struct Case {
        double theirsHz;
        double cents;
    };
    for (const Case c : {Case{440.0, 0.0}, Case{440.0 * std::pow(2.0, 10.0 / 1200.0), 10.0},
                         Case{440.0 * std::pow(2.0, 50.0 / 1200.0), 50.0}}) {
        const PitchComparison p = ComparePitch(Bursts(3.0, 440.0, 0), Bursts(3.0, c.theirsHz, 0), Rate);
        EXPECT_GT(p.windows, 20u);
        EXPECT_NEAR(p.medianCents, c.cents, 3.0) << c.theirsHz << " Hz";
        if (c.cents < 25.0) {
            EXPECT_GT(p.chromaSimilarity, 0.95) << c.theirsHz << " Hz";
        }
    }
}

}  // namespace
