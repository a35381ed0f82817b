// Each kernel's plain loop is the reference; its SSE2 and AVX2 twins do the same operations
// on the same values in more lanes, so every sample comes out bit for bit the same
// (tests/music/MixerFastPathTest.cpp holds them to it).
#include "music/MixKernels.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

bool ProcessorHasAvx2()
{
#if defined(__GNUC__) && defined(__x86_64__)
    __builtin_cpu_init();  // may run before the constructors that would otherwise do it
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

}  // namespace

bool mixerUsesAvx2 = ProcessorHasAvx2();

namespace {

constexpr float InterpolationScale = 1.0f / 2147483648.0f;  // (fraction >> 1) to 0..1
constexpr float Pcm16Min = -32768.0f;
constexpr float Pcm16Max = 32767.0f;

// Linear interpolation between the sample at the position and its successor.
inline float Interpolate(const int16_t* data, uint64_t position)
{
    const int16_t* p = data + (position >> FractionBits);
    const float w = float(uint32_t(position) >> 1) * InterpolationScale;
    const float s0 = p[0];
    return s0 + w * float(p[1] - p[0]);
}

#if defined(__SSE2__)

// 16-bit factors (low half for the first sample, high half for the second).
constexpr int32_t FirstOfPair = 0x00000001;       // 1 x s0 + 0 x s1
constexpr int32_t SecondMinusFirst = 0x0001FFFF;  // -1 x s0 + 1 x s1

// The two samples at the position and after it in the low lane (the first in its low half).
inline __m128i SamplePair(const int16_t* data, uint64_t position)
{
    return _mm_loadu_si32(data + (position >> FractionBits));
}

// The low halves (fractions) of four positions, two in each operand, in order.
inline __m128i LowHalves(__m128i firstTwo, __m128i lastTwo)
{
    return _mm_castps_si128(
        _mm_shuffle_ps(_mm_castsi128_ps(firstTwo), _mm_castsi128_ps(lastTwo), _MM_SHUFFLE(2, 0, 2, 0)));
}

// Four frames interpolated in four lanes with the same operations on the same values as
// Interpolate: each lane holds a sample pair (the first sample in its low half) and the
// frame's fraction.
inline __m128 InterpolatePairs(__m128i pairs, __m128i fractions)
{
    // Multiply-adds of the two 16-bit halves give the first sample and the difference
    // s1 - s0 as exact 32-bit integers.
    const __m128i s0 = _mm_madd_epi16(pairs, _mm_set1_epi32(FirstOfPair));
    const __m128i difference = _mm_madd_epi16(pairs, _mm_set1_epi32(SecondMinusFirst));
    const __m128 w = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(fractions, 1)), _mm_set1_ps(InterpolationScale));
    return _mm_add_ps(_mm_cvtepi32_ps(s0), _mm_mul_ps(w, _mm_cvtepi32_ps(difference)));
}

// Four consecutive frames at a time: the sample pairs are read one by one, the rest runs
// in four lanes with the same operations on the same values as Interpolate, so every sum
// is bit for bit what the one-frame loop gives.
class FourFrames {
public:
    FourFrames(uint64_t position, uint64_t delta)
        : position(position),
          delta(delta),
          early(_mm_set_epi64x(int64_t(position + delta), int64_t(position))),
          late(_mm_set_epi64x(int64_t(position + 3 * delta), int64_t(position + 2 * delta))),
          step(_mm_set1_epi64x(int64_t(4 * delta)))
    { }

    uint64_t Position() const { return position; }

    // The interpolated samples of the four frames.
    __m128 Interpolate(const int16_t* data) const
    {
        const __m128i pairs = _mm_unpacklo_epi64(
            _mm_unpacklo_epi32(SamplePair(data, position), SamplePair(data, position + delta)),
            _mm_unpacklo_epi32(SamplePair(data, position + 2 * delta), SamplePair(data, position + 3 * delta)));
        return InterpolatePairs(pairs, LowHalves(early, late));
    }

    void Advance()
    {
        position += 4 * delta;
        early = _mm_add_epi64(early, step);
        late = _mm_add_epi64(late, step);
    }

private:
    uint64_t position;  // of the first of the four frames
    uint64_t delta;
    __m128i early;  // positions of frames 0 and 1, for their fractions
    __m128i late;   // of frames 2 and 3
    __m128i step;
};

// Adds the four samples times the gains (left, right of two frames in each) to four frames.
inline void AddFourFrames(float* out, __m128 s, __m128 gainsFirstTwo, __m128 gainsLastTwo)
{
    _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_mul_ps(_mm_unpacklo_ps(s, s), gainsFirstTwo)));
    _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), _mm_mul_ps(_mm_unpackhi_ps(s, s), gainsLastTwo)));
}

#if defined(__GNUC__) && defined(__x86_64__)
#define QUILL_MIXER_AVX2 1

// The sample pairs (each sample and its successor) at four positions delta apart, one
// 32-bit lane each with the first sample in the low half.
__attribute__((target("avx2"))) inline __m128i FourPairs(const int16_t* data, uint64_t position, uint64_t delta)
{
    const __m128i a = SamplePair(data, position);
    const __m128i b = SamplePair(data, position + delta);
    const __m128i c = SamplePair(data, position + 2 * delta);
    const __m128i d = SamplePair(data, position + 3 * delta);
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(a, b), _mm_unpacklo_epi32(c, d));
}

// The low halves (fractions) of eight positions, frames 0-3 in early and 4-7 in late, in
// frame order.
__attribute__((target("avx2"))) inline __m256i EightLowHalves(__m256i early, __m256i late)
{
    const __m256 e = _mm256_castsi256_ps(early), l = _mm256_castsi256_ps(late);
    return _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(e, l, _MM_SHUFFLE(2, 0, 2, 0))),
                                    _MM_SHUFFLE(3, 1, 2, 0));
}

// Left and right gains for four frames.
__attribute__((target("avx2"))) inline __m256 EightGains(float gainLeft, float gainRight)
{
    return _mm256_setr_ps(gainLeft, gainRight, gainLeft, gainRight, gainLeft, gainRight, gainLeft, gainRight);
}

// Interpolates eight frames from their sample pairs and fractions, with the same operations
// on the same values as Interpolate, and adds them times the gains (left, right of frames 0-3,
// then of frames 4-7) to the frames at out. The lanes hold frames in the order given by
// order: the lane of each of frames 0-7 (frame order unless told).
__attribute__((target("avx2"))) inline void AddEightFrames(float* out, __m256i pairs, __m256i fractions,
                                                           __m256 gainsFirstFour, __m256 gainsLastFour,
                                                           __m256i order = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7))
{
    const __m256i s0 = _mm256_madd_epi16(pairs, _mm256_set1_epi32(FirstOfPair));
    const __m256i difference = _mm256_madd_epi16(pairs, _mm256_set1_epi32(SecondMinusFirst));
    const __m256 w
        = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(fractions, 1)), _mm256_set1_ps(InterpolationScale));
    const __m256 s = _mm256_add_ps(_mm256_cvtepi32_ps(s0), _mm256_mul_ps(w, _mm256_cvtepi32_ps(difference)));
    // Each sample twice, for the left and right of its frame: frames 0-3, then 4-7.
    const __m256i twice = _mm256_unpacklo_epi32(order, order);      // frames 0, 0, 1, 1 | 4, 4, 5, 5
    const __m256i twiceHigh = _mm256_unpackhi_epi32(order, order);  // 2, 2, 3, 3 | 6, 6, 7, 7
    const __m256 first = _mm256_permutevar8x32_ps(s, _mm256_permute2x128_si256(twice, twiceHigh, 0x20));
    const __m256 last = _mm256_permutevar8x32_ps(s, _mm256_permute2x128_si256(twice, twiceHigh, 0x31));
    _mm256_storeu_ps(out, _mm256_add_ps(_mm256_loadu_ps(out), _mm256_mul_ps(first, gainsFirstFour)));
    _mm256_storeu_ps(out + 8, _mm256_add_ps(_mm256_loadu_ps(out + 8), _mm256_mul_ps(last, gainsLastFour)));
}

// Eight frames at a time with constant gains, as FourFrames and AddFourFrames do four: the
// sample pairs are read one by one (a gather is slower on some processors), the rest is the
// same operations on the same values in eight lanes. Built for AVX2 whatever the build's baseline; only called where
// the processor has it. Sample indices fit 31 bits: samples come from memory blocks whose size is a 32-bit signed count
// of bytes.
__attribute__((target("avx2"))) uint64_t MixSettledEight(float* out, int32_t frames, const int16_t* data,
                                                         uint64_t position, uint64_t delta, float gainLeft,
                                                         float gainRight)
{
    const __m256i step = _mm256_set1_epi64x(int64_t(8 * delta));
    __m256i early = _mm256_setr_epi64x(int64_t(position), int64_t(position + delta), int64_t(position + 2 * delta),
                                       int64_t(position + 3 * delta));
    __m256i late = _mm256_add_epi64(early, _mm256_set1_epi64x(int64_t(4 * delta)));
    const __m256 gains = EightGains(gainLeft, gainRight);
    for (int32_t i = 0; i + 7 < frames; i += 8) {
        const __m256i pairs
            = _mm256_setr_m128i(FourPairs(data, position, delta), FourPairs(data, position + 4 * delta, delta));
        position += 8 * delta;
        AddEightFrames(out + 2 * i, pairs, EightLowHalves(early, late), gains, gains);
        early = _mm256_add_epi64(early, step);
        late = _mm256_add_epi64(late, step);
    }
    return position;
}

// Eight frames at a time along a ramp, as the four-frame loop in MixRamped: the gains (left,
// right in the low lanes) are summed frame by frame as there, the rest runs in eight lanes as
// in MixSettledEight. Leaves the gains where the ramp reached; returns the position after the
// frames.
__attribute__((target("avx2"))) uint64_t MixRampedEight(float* out, int32_t frames, const int16_t* data,
                                                        uint64_t position, uint64_t delta, __m128& gains,
                                                        __m128 increments)
{
    const __m256i step = _mm256_set1_epi64x(int64_t(8 * delta));
    __m256i early = _mm256_setr_epi64x(int64_t(position), int64_t(position + delta), int64_t(position + 2 * delta),
                                       int64_t(position + 3 * delta));
    __m256i late = _mm256_add_epi64(early, _mm256_set1_epi64x(int64_t(4 * delta)));
    __m128 g0 = gains;
    for (int32_t i = 0; i + 7 < frames; i += 8) {
        const __m128 g1 = _mm_add_ps(g0, increments);
        const __m128 g2 = _mm_add_ps(g1, increments);
        const __m128 g3 = _mm_add_ps(g2, increments);
        const __m128 g4 = _mm_add_ps(g3, increments);
        const __m128 g5 = _mm_add_ps(g4, increments);
        const __m128 g6 = _mm_add_ps(g5, increments);
        const __m128 g7 = _mm_add_ps(g6, increments);
        const __m256 firstFour = _mm256_setr_m128(_mm_movelh_ps(g0, g1), _mm_movelh_ps(g2, g3));
        const __m256 lastFour = _mm256_setr_m128(_mm_movelh_ps(g4, g5), _mm_movelh_ps(g6, g7));
        g0 = _mm_add_ps(g7, increments);
        const __m256i pairs
            = _mm256_setr_m128i(FourPairs(data, position, delta), FourPairs(data, position + 4 * delta, delta));
        position += 8 * delta;
        AddEightFrames(out + 2 * i, pairs, EightLowHalves(early, late), firstFour, lastFour);
        early = _mm256_add_epi64(early, step);
        late = _mm256_add_epi64(late, step);
    }
    gains = g0;
    return position;
}

// The low (High = 0) or high halves of the 64-bit values of a and b, within each 128-bit
// lane: a0 a1 b0 b1 | a2 a3 b2 b3.
template <int High> __attribute__((target("avx2"))) inline __m256i HalvesInLanes(__m256i a, __m256i b)
{
    constexpr int Pick = High ? _MM_SHUFFLE(3, 1, 3, 1) : _MM_SHUFFLE(2, 0, 2, 0);
    return _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), Pick));
}

// Eight frames of a loop table at a time with constant gains, as MixSettledEight mixes sample
// data: each frame's entry gives its sample pair (low half) and the mask its fraction is
// turned by (high half). The halves are picked within each 128-bit lane, which leaves the
// frames in the order 0, 1, 4, 5, 2, 3, 6, 7 for pairs and fractions alike.
__attribute__((target("avx2"))) uint64_t MixSettledPairsEight(float* out, int32_t frames, const uint64_t* pairs,
                                                              uint64_t position, uint64_t delta, float gainLeft,
                                                              float gainRight)
{
    const __m256i step = _mm256_set1_epi64x(int64_t(8 * delta));
    __m256i early = _mm256_setr_epi64x(int64_t(position), int64_t(position + delta), int64_t(position + 2 * delta),
                                       int64_t(position + 3 * delta));
    __m256i late = _mm256_add_epi64(early, _mm256_set1_epi64x(int64_t(4 * delta)));
    const __m256 gains = EightGains(gainLeft, gainRight);
    const __m256i order = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
    for (int32_t i = 0; i + 7 < frames; i += 8) {
        const auto entry = [&](int k) { return int64_t(pairs[(position + uint64_t(k) * delta) >> FractionBits]); };
        const __m256i first = _mm256_setr_epi64x(entry(0), entry(1), entry(2), entry(3));
        const __m256i last = _mm256_setr_epi64x(entry(4), entry(5), entry(6), entry(7));
        position += 8 * delta;
        const __m256i fractions = _mm256_xor_si256(HalvesInLanes<0>(early, late), HalvesInLanes<1>(first, last));
        AddEightFrames(out + 2 * i, HalvesInLanes<0>(first, last), fractions, gains, gains, order);
        early = _mm256_add_epi64(early, step);
        late = _mm256_add_epi64(late, step);
    }
    return position;
}

#endif

#endif

#if defined(QUILL_MIXER_AVX2)

// Phases past the forward half of a loop walk turned into their offsets going backward.
__attribute__((target("avx2"))) inline __m256i FoldPhases(__m256i u, __m256i lastForward, __m256i lastPhase)
{
    return _mm256_blendv_epi8(u, _mm256_sub_epi64(lastPhase, u), _mm256_cmpgt_epi64(u, lastForward));
}

// Phases moved on by the stride, the period taken back from those that reach it.
__attribute__((target("avx2"))) inline __m256i AdvancePhases(__m256i u, __m256i stride, __m256i lastPhase,
                                                             __m256i period)
{
    u = _mm256_add_epi64(u, stride);
    return _mm256_sub_epi64(u, _mm256_and_si256(_mm256_cmpgt_epi64(u, lastPhase), period));
}

// Eight frames of a loop walk at a time with constant gains, as MixSettledEight mixes a
// straight line: the phases run in two sets of four lanes that each move on by eight steps and
// take back the period on their own, which gives the same phases as stepping frame by frame,
// as the step is at most an eighth of the period (signed compares suffice: the phases stay below
// twice the period, below 2^63). The rest is MixSettledEight's. Returns the phase after the frames.
__attribute__((target("avx2"))) uint64_t MixSettledWalkEight(float* out, int32_t frames, const int16_t* data,
                                                             const LoopWalk& walk, uint64_t phase, float gainLeft,
                                                             float gainRight)
{
    uint64_t lane[8];
    lane[0] = phase;
    for (int k = 1; k < 8; ++k) {
        lane[k] = lane[k - 1] + walk.step;
        if (lane[k] >= walk.period)
            lane[k] -= walk.period;
    }
    __m256i early = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lane));
    __m256i late = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lane + 4));
    const __m256i start = _mm256_set1_epi64x(int64_t(walk.start));
    const __m256i lastForward = _mm256_set1_epi64x(int64_t(walk.length - 1));
    const __m256i lastPhase = _mm256_set1_epi64x(int64_t(walk.period - 1));
    const __m256i period = _mm256_set1_epi64x(int64_t(walk.period));
    const __m256i stride = _mm256_set1_epi64x(int64_t(8 * walk.step));
    const __m256 gains = EightGains(gainLeft, gainRight);
    uint32_t index[8];
    for (int32_t i = 0; i + 7 < frames; i += 8) {
        const __m256i first = _mm256_add_epi64(start, FoldPhases(early, lastForward, lastPhase));
        const __m256i last = _mm256_add_epi64(start, FoldPhases(late, lastForward, lastPhase));
        // The sample indices (high halves) in frame order, stored and read back one by one:
        // through a volatile pointer, so that the compiler does not turn the loads into lane
        // extracts, which compete with the shuffles below.
        const __m256 f = _mm256_castsi256_ps(first), l = _mm256_castsi256_ps(last);
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(index),
            _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(f, l, _MM_SHUFFLE(3, 1, 3, 1))),
                                     _MM_SHUFFLE(3, 1, 2, 0)));
        const volatile uint32_t* at = index;
        const __m256i pairs = _mm256_setr_m128i(
            _mm_unpacklo_epi64(_mm_unpacklo_epi32(_mm_loadu_si32(data + at[0]), _mm_loadu_si32(data + at[1])),
                               _mm_unpacklo_epi32(_mm_loadu_si32(data + at[2]), _mm_loadu_si32(data + at[3]))),
            _mm_unpacklo_epi64(_mm_unpacklo_epi32(_mm_loadu_si32(data + at[4]), _mm_loadu_si32(data + at[5])),
                               _mm_unpacklo_epi32(_mm_loadu_si32(data + at[6]), _mm_loadu_si32(data + at[7]))));
        AddEightFrames(out + 2 * i, pairs, EightLowHalves(first, last), gains, gains);
        early = AdvancePhases(early, stride, lastPhase, period);
        late = AdvancePhases(late, stride, lastPhase, period);
    }
    return uint64_t(_mm_cvtsi128_si64(_mm256_castsi256_si128(early)));
}

// Sixteen values at a time, as the eight-wide loop below; returns how many it converted.
__attribute__((target("avx2"))) int32_t ClipSixteen(int16_t* out, const float* in, int32_t values)
{
    const __m256 low = _mm256_set1_ps(Pcm16Min);
    const __m256 high = _mm256_set1_ps(Pcm16Max);
    int32_t i = 0;
    for (; i + 15 < values; i += 16) {
        const __m256 a = _mm256_min_ps(_mm256_max_ps(_mm256_loadu_ps(in + i), low), high);
        const __m256 b = _mm256_min_ps(_mm256_max_ps(_mm256_loadu_ps(in + i + 8), low), high);
        // The pack works within each half: a0-3 b0-3 | a4-7 b4-7, put back in order.
        const __m256i packed = _mm256_packs_epi32(_mm256_cvtps_epi32(a), _mm256_cvtps_epi32(b));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0)));
    }
    return i;
}

#endif

}  // namespace

uint64_t MixRamped(float* out, int32_t frames, const int16_t* data, uint64_t position, uint64_t delta, float& gainLeft,
                   float& gainRight, float incLeft, float incRight)
{
    int32_t i = 0;
#if defined(__SSE2__)
    if (frames >= 4) {
        const __m128 increments = _mm_setr_ps(incLeft, incRight, 0.0f, 0.0f);
        __m128 gains = _mm_setr_ps(gainLeft, gainRight, 0.0f, 0.0f);  // left, right in the low lanes
#if defined(QUILL_MIXER_AVX2)
        if (frames >= 8 && mixerUsesAvx2) {
            i = frames & ~7;
            position = MixRampedEight(out, i, data, position, delta, gains, increments);
        }
#endif
        if (frames - i >= 4) {
            FourFrames four(position, delta);
            for (; i + 3 < frames; i += 4) {
                const __m128 second = _mm_add_ps(gains, increments);
                const __m128 third = _mm_add_ps(second, increments);
                const __m128 fourth = _mm_add_ps(third, increments);
                AddFourFrames(out + 2 * i, four.Interpolate(data), _mm_movelh_ps(gains, second),
                              _mm_movelh_ps(third, fourth));
                gains = _mm_add_ps(fourth, increments);
                four.Advance();
            }
            position = four.Position();
        }
        gainLeft = _mm_cvtss_f32(gains);
        gainRight = _mm_cvtss_f32(_mm_shuffle_ps(gains, gains, _MM_SHUFFLE(1, 1, 1, 1)));
    }
#endif
    for (; i < frames; ++i) {
        const float s = Interpolate(data, position);
        out[2 * i] += s * gainLeft;
        out[2 * i + 1] += s * gainRight;
        gainLeft += incLeft;
        gainRight += incRight;
        position += delta;
    }
    return position;
}

uint64_t MixSettled(float* out, int32_t frames, const int16_t* data, uint64_t position, uint64_t delta, float gainLeft,
                    float gainRight)
{
    int32_t i = 0;
#if defined(QUILL_MIXER_AVX2)
    if (frames >= 8 && mixerUsesAvx2) {
        i = frames & ~7;
        position = MixSettledEight(out, i, data, position, delta, gainLeft, gainRight);
    }
#endif
#if defined(__SSE2__)
    if (frames - i >= 4) {
        FourFrames four(position, delta);
        const __m128 gains = _mm_setr_ps(gainLeft, gainRight, gainLeft, gainRight);
        for (; i + 3 < frames; i += 4) {
            AddFourFrames(out + 2 * i, four.Interpolate(data), gains, gains);
            four.Advance();
        }
        position = four.Position();
    }
#endif
    for (; i + 1 < frames; i += 2) {
        const float s0 = Interpolate(data, position);
        const float s1 = Interpolate(data, position + delta);
        out[2 * i] += s0 * gainLeft;
        out[2 * i + 1] += s0 * gainRight;
        out[2 * i + 2] += s1 * gainLeft;
        out[2 * i + 3] += s1 * gainRight;
        position += 2 * delta;
    }
    return position;
}

uint64_t MixSettledPairs(float* out, int32_t frames, const uint64_t* pairs, uint64_t position, uint64_t delta,
                         float gainLeft, float gainRight)
{
    int32_t i = 0;
#if defined(QUILL_MIXER_AVX2)
    if (frames >= 8 && mixerUsesAvx2) {
        i = frames & ~7;
        position = MixSettledPairsEight(out, i, pairs, position, delta, gainLeft, gainRight);
    }
#endif
#if defined(__SSE2__)
    const __m128 gains = _mm_setr_ps(gainLeft, gainRight, gainLeft, gainRight);
    for (; i + 3 < frames; i += 4) {
        const auto entry = [&](int k) { return int64_t(pairs[(position + uint64_t(k) * delta) >> FractionBits]); };
        const __m128i first = _mm_set_epi64x(entry(1), entry(0));
        const __m128i last = _mm_set_epi64x(entry(3), entry(2));
        const __m128i positions01 = _mm_set_epi64x(int64_t(position + delta), int64_t(position));
        const __m128i positions23 = _mm_set_epi64x(int64_t(position + 3 * delta), int64_t(position + 2 * delta));
        position += 4 * delta;
        const __m128i masks = _mm_castps_si128(
            _mm_shuffle_ps(_mm_castsi128_ps(first), _mm_castsi128_ps(last), _MM_SHUFFLE(3, 1, 3, 1)));
        const __m128i fractions = _mm_xor_si128(LowHalves(positions01, positions23), masks);
        AddFourFrames(out + 2 * i, InterpolatePairs(LowHalves(first, last), fractions), gains, gains);
    }
#endif
    for (; i < frames; ++i) {
        const uint64_t entry = pairs[position >> FractionBits];
        const float s0 = int16_t(uint16_t(entry));
        const int32_t difference = int32_t(int16_t(uint16_t(entry >> 16))) - int32_t(int16_t(uint16_t(entry)));
        const uint32_t fraction = uint32_t(position) ^ uint32_t(entry >> 32);
        const float s = s0 + float(fraction >> 1) * InterpolationScale * float(difference);
        out[2 * i] += s * gainLeft;
        out[2 * i + 1] += s * gainRight;
        position += delta;
    }
    return position;
}

namespace {

// Frames listed at a time where the walk is not mixed eight frames at a time.
constexpr int32_t ListedFrames = 256;

// Adds frames of the sample data at listed positions at constant gains: frame i reads the
// sample pair at positions[i].
void MixSettledAt(float* out, int32_t frames, const int16_t* data, const uint64_t* positions, float gainLeft,
                  float gainRight)
{
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128 gains = _mm_setr_ps(gainLeft, gainRight, gainLeft, gainRight);
    for (; i + 3 < frames; i += 4) {
        const uint64_t* p = positions + i;
        const __m128i pairs = _mm_unpacklo_epi64(_mm_unpacklo_epi32(SamplePair(data, p[0]), SamplePair(data, p[1])),
                                                 _mm_unpacklo_epi32(SamplePair(data, p[2]), SamplePair(data, p[3])));
        const __m128i fractions = LowHalves(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2)));
        AddFourFrames(out + 2 * i, InterpolatePairs(pairs, fractions), gains, gains);
    }
#endif
    for (; i < frames; ++i) {
        const float s = Interpolate(data, positions[i]);
        out[2 * i] += s * gainLeft;
        out[2 * i + 1] += s * gainRight;
    }
}

}  // namespace

uint64_t MixSettledOnLoop(float* out, int32_t frames, const int16_t* data, const LoopWalk& walk, uint64_t phase,
                          float gainLeft, float gainRight)
{
    int32_t i = 0;
#if defined(QUILL_MIXER_AVX2)
    if (frames >= 8 && mixerUsesAvx2) {
        i = frames & ~7;
        phase = MixSettledWalkEight(out, i, data, walk, phase, gainLeft, gainRight);
    }
#endif
    uint64_t positions[ListedFrames];
    while (i < frames) {
        const int32_t n = std::min(frames - i, ListedFrames);
        for (int32_t k = 0; k < n; ++k) {
            positions[k] = PositionOnLoop(walk, phase);
            phase += walk.step;
            if (phase >= walk.period)
                phase -= walk.period;
        }
        MixSettledAt(out + 2 * i, n, data, positions, gainLeft, gainRight);
        i += n;
    }
    return phase;
}

void ClipToPcm16(int16_t* out, const float* in, int32_t frames)
{
    if (frames <= 0 || !out || !in)
        return;
    int32_t i = 0;
#if defined(QUILL_MIXER_AVX2)
    if (mixerUsesAvx2)
        i = ClipSixteen(out, in, 2 * frames);
#endif
#if defined(__SSE2__)
    // Eight at a time: max takes its second operand for NaN, as the test below does; the
    // clamped values convert with the same rounding and fit 16 bits, so the packing does
    // not saturate.
    const __m128 low = _mm_set1_ps(Pcm16Min);
    const __m128 high = _mm_set1_ps(Pcm16Max);
    for (; i + 7 < 2 * frames; i += 8) {
        const __m128 a = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(in + i), low), high);
        const __m128 b = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(in + i + 4), low), high);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b)));
    }
#endif
    for (; i < 2 * frames; ++i) {
        float x = in[i];
        if (!(x >= Pcm16Min))
            x = Pcm16Min;  // also catches NaN
        if (x > Pcm16Max)
            x = Pcm16Max;
#if defined(__SSE2__)
        out[i] = int16_t(_mm_cvtss_si32(_mm_set_ss(x)));  // rounds to nearest, ties to even
#else
        out[i] = int16_t(lrintf(x));
#endif
    }
}
