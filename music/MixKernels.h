// The mixer's inner loops: one voice's samples, interpolated, added into the float mix at
// settled or ramping gains, and the clip of the mix to 16 bits. They come in sets, one per
// instruction set (plain, SSE2, AVX2), that give the same samples bit for bit; the plain set
// is the reference the others are tested against. One set is chosen at start-up; the voices,
// their loops and ramps are the mixer's (Mixer.cpp).
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>
#if defined(__SSE2__) && defined(__x86_64__)
#include <immintrin.h>
#endif

// Positions and steps are unsigned 32.32 fixed point; one unit is 2^-32 sample.
constexpr int FractionBits = 32;
// Interpolation weights: a position's fraction, shifted down one bit (to stay a signed 32-bit
// value for the vector conversions), times this gives 0..1.
constexpr float InterpolationScale = 1.0f / 2147483648.0f;

// A voice's gains run 0..255; its applied gains are 8.8 fixed point of them. Where a segment of
// a gain ramp ends, the mixer keeps the ramp's gain rounded (as lrintf does: ties to even) to
// that, and the next segment starts from there.
inline int32_t AppliedGainOf(float gain)
{
    const float applied = gain * 255.0f * 256.0f;
#if defined(__SSE2__) && defined(__x86_64__)
    return int32_t(_mm_cvtss_si64(_mm_set_ss(applied)));  // what lrintf is made of here, without the call
#else
    return int32_t(lrintf(applied));
#endif
}

inline float GainOfApplied(int32_t applied)
{
    return float(applied) / 256.0f / 255.0f;
}

// Where a run of frames reads: from position, delta apart. (Passed by value, in registers.)
struct MixSteps {
    uint64_t position;
    uint64_t delta;
};

// What a run reads (passed by value). Sample data (and a forward loop's table, which is read alike): pairs is
// null and a frame at position interpolates samples[position >> 32] and its successor. A
// ping-pong loop's table (music/LoopTable.h): a frame reads the pair at entry position >> 32
// and turns its fraction by the pair's mask.
struct MixSource {
    const int16_t* samples;
    const uint64_t* pairs;
};

struct StereoGains {
    float left, right;
};

// A ramp: each frame's gains are the sums of all the increments before it, added one at a
// time. The kernels leave gains where the ramp reached.
struct GainRamp {
    StereoGains gains;
    StereoGains increments;
};

// One instruction set's kernels. Each adds frames of one voice into out (float pairs), and
// returns the position after them.
struct MixKernelSet {
    const char* name;
    // At constant gains.
    uint64_t (*mixSettled)(float* out, int32_t frames, MixSteps steps, MixSource source, StereoGains gains);
    // Along the ramp. With roundEvery (not 0), the gains are also rounded to
    // applied gains and back (GainOfApplied(AppliedGainOf(gain))) at each frame that is the first
    // at or past a multiple of roundEvery (up to the frame after the last): where mixing the
    // sample data ends a segment at a loop point, for a run along a loop's table.
    uint64_t (*mixRamped)(float* out, int32_t frames, MixSteps steps, MixSource source, GainRamp& ramp,
                          uint64_t roundEvery);
    // Rounds (ties to even) and clamps 2 x frames floats into 16-bit samples.
    void (*clipToPcm16)(int16_t* out, const float* in, int32_t frames);
};

// One frame at a time: the reference. Every build has it.
extern const MixKernelSet MixKernelsPlain;
// Four frames at a time (x86-64 builds), and eight where the processor has AVX2.
extern const MixKernelSet MixKernelsSse2;
extern const MixKernelSet MixKernelsAvx2;

// The fastest set this build has that the processor runs.
const MixKernelSet& FastestMixKernels();
// The set the mixer uses: FastestMixKernels() from start-up. Tests and player_bench choose
// another on the main thread while nothing plays.
extern const MixKernelSet* mixKernels;
// The sets this build has that the processor runs, fastest first (the plain set last).
std::vector<const MixKernelSet*> AvailableMixKernels();

// Clips through the chosen set; nothing for no frames or a null buffer.
void ClipToPcm16(int16_t* out, const float* in, int32_t frames);
