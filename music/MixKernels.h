// The mixer's inner loops: one voice's sample data, interpolated, added into the float mix
// at constant or ramping gains, and the clip of the mix to 16 bits. Each has a plain loop
// and SSE2 and AVX2 twins that give the same samples bit for bit; the voices, their loops
// and ramps are the mixer's (Mixer.cpp).
#pragma once
#include <cmath>
#include <cstdint>
#if defined(__SSE2__) && defined(__x86_64__)
#include <immintrin.h>
#endif

// Positions and steps are unsigned 32.32 fixed point; one unit is 2^-32 sample.
constexpr int FractionBits = 32;

// Whether the kernels use their AVX2 loops (voices eight frames at a time rather than
// four, the clip to 16 bits sixteen values at a time rather than eight). Set once
// before main where the processor has AVX2; tests turn it off on the main thread while
// nothing plays, to check that both ways give the same samples.
extern bool mixerUsesAvx2;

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

// Adds frames of the sample data from position, delta apart, at gains that move by the
// increments every frame (a running ramp, or the odd last frame of a settled voice with zero
// increments): each frame's gains are the sums of all the increments before it, added one at
// a time. Leaves the gains where the ramp reached; returns the position after the frames.
uint64_t MixRamped(float* out, int32_t frames, const int16_t* data, uint64_t position, uint64_t delta, float& gainLeft,
                   float& gainRight, float incLeft, float incRight);
// The same at constant gains, two frames at a time; an odd last frame is left to the caller.
uint64_t MixSettled(float* out, int32_t frames, const int16_t* data, uint64_t position, uint64_t delta, float gainLeft,
                    float gainRight);

// A ping-pong loop's table (music/LoopTable.h). (A forward loop's table is read as sample data.)
struct PingPongTable {
    const int16_t* samples;
    const uint8_t* turns;
    const uint64_t* pairs;
};

// The same two along a ping-pong loop's table instead of the sample data, which gives what the
// sample data gives at the loop position each phase stands for: a frame at position reads the
// samples and turn at entry position >> 32 (at steps up to two samples a frame, where the
// eight-frame loops read windows of them), or the pair there and turns its fraction by the
// pair's mask.
uint64_t MixRamped(float* out, int32_t frames, const PingPongTable& table, uint64_t position, uint64_t delta,
                   float& gainLeft, float& gainRight, float incLeft, float incRight);
uint64_t MixSettled(float* out, int32_t frames, const PingPongTable& table, uint64_t position, uint64_t delta,
                    float gainLeft, float gainRight);

// MixRamped along a short loop's table, whose position is the phase of the loop's walk: the
// gains are also rounded to applied gains and back (GainOfApplied(AppliedGainOf(gain))) at
// each frame that is the first at or past a multiple of loopEvery, the loop's length, where
// mixing the sample data ends a segment at a loop point.
uint64_t MixRampedOverLoopPoints(float* out, int32_t frames, const int16_t* loopSamples, uint64_t position,
                                 uint64_t delta, float& gainLeft, float& gainRight, float incLeft, float incRight,
                                 uint64_t loopEvery);
uint64_t MixRampedOverLoopPoints(float* out, int32_t frames, const PingPongTable& table, uint64_t position,
                                 uint64_t delta, float& gainLeft, float& gainRight, float incLeft, float incRight,
                                 uint64_t loopEvery);

// Rounds (ties to even) and clamps 2 x frames floats into 16-bit samples.
void ClipToPcm16(int16_t* out, const float* in, int32_t frames);
