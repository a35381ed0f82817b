// Measures that say whether two renders of one song sound alike: where the notes start,
// how the sound sits between left and right, and which pitches sound. Input is
// interleaved 16-bit stereo at the given rate.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// How strongly notes start, hop by hop: the flux, the rise of the log energy in each
// octave band from one hop to the next.
std::vector<double> OnsetStrength(const std::vector<int16_t>& pcm);
double OnsetHopSeconds(int rate);

// Note starts, in seconds: peaks of the flux above its local average.
std::vector<double> OnsetTimes(const std::vector<double>& flux, int rate);

struct StrengthCorrelation {
    int lagHops = 0;           // theirs later than ours by this many hops
    double correlation = 0.0;  // Pearson, at that lag
};

// The lag within maxLagHops at which the two onset strengths agree best.
StrengthCorrelation CorrelateOnsetStrength(const std::vector<double>& ours, const std::vector<double>& theirs,
                                           int maxLagHops);

struct OnsetComparison {
    size_t ours = 0, theirs = 0;
    size_t matched = 0;           // pairs no further apart than the tolerance
    double medianOffsetMs = 0.0;  // theirs minus ours, over the pairs
};

OnsetComparison CompareOnsets(const std::vector<double>& ours, const std::vector<double>& theirs,
                              double toleranceSeconds);

struct BalanceSegment {
    double startSeconds = 0.0;
    double oursLeftMinusRightDb = 0.0, theirsLeftMinusRightDb = 0.0;
    double oursRmsDb = 0.0, theirsRmsDb = 0.0;  // both sides together, relative to full scale
};

// Left against right level, segment by segment, for both renders (cut to the shorter).
std::vector<BalanceSegment> CompareBalance(const std::vector<int16_t>& ours, const std::vector<int16_t>& theirs,
                                           int rate, double segmentSeconds);

struct PitchComparison {
    size_t windows = 0;        // windows with sound in both renders
    double medianCents = 0.0;  // strongest peak, theirs against ours, median of |difference|
    double shareWithin25Cents = 0.0;
    double chromaSimilarity = 0.0;  // mean cosine similarity of the 12 pitch-class energies
};

PitchComparison ComparePitch(const std::vector<int16_t>& ours, const std::vector<int16_t>& theirs, int rate);
