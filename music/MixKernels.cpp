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

// The low (High = 0) or high halves of four 64-bit values, two in each operand, in order.
template <int High> inline __m128i Halves(__m128i firstTwo, __m128i lastTwo)
{
    constexpr int Pick = High ? _MM_SHUFFLE(3, 1, 3, 1) : _MM_SHUFFLE(2, 0, 2, 0);
    return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(firstTwo), _mm_castsi128_ps(lastTwo), Pick));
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

#endif

#if defined(__SSE2__) && defined(__GNUC__) && defined(__x86_64__)
#define QUILL_MIXER_AVX2 1

// The low (High = 0) or high halves of the 64-bit values of a and b, within each 128-bit
// lane: a0 a1 b0 b1 | a2 a3 b2 b3. Eight frames' positions are kept as frames 0, 1, 4, 5 in a
// and 2, 3, 6, 7 in b, which gives them in order, frames 0-3 | 4-7.
template <int High> __attribute__((target("avx2"))) inline __m256i HalvesInLanes(__m256i a, __m256i b)
{
    constexpr int Pick = High ? _MM_SHUFFLE(3, 1, 3, 1) : _MM_SHUFFLE(2, 0, 2, 0);
    return _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), Pick));
}

#endif

// Where the kernels read the sample pair and the fraction of a frame. Each source gives them
// for one frame, four frames and eight frames; the kernels below do the rest alike.

// The sample data at the position.
struct SampleData {
    const int16_t* data;

    float One(uint64_t position) const { return Interpolate(data, position); }

#if defined(__SSE2__)
    // Four frames in order; fractions are the low halves of their positions.
    __m128 Four(uint64_t position, uint64_t delta, __m128i fractions) const
    {
        const __m128i pairs = _mm_unpacklo_epi64(
            _mm_unpacklo_epi32(SamplePair(data, position), SamplePair(data, position + delta)),
            _mm_unpacklo_epi32(SamplePair(data, position + 2 * delta), SamplePair(data, position + 3 * delta)));
        return InterpolatePairs(pairs, fractions);
    }
#endif

#if defined(QUILL_MIXER_AVX2)
    // Eight frames in order, from their positions (EightFrames: frames 0, 1, 4, 5 in early, 2,
    // 3, 6, 7 in late). The pairs are read one by one (a gather is slower on some processors).
    __attribute__((target("avx2"))) void Eight(uint64_t position, uint64_t delta, __m256i early, __m256i late,
                                               __m256i& pairs, __m256i& fractions) const
    {
        const auto pair = [&](int k) { return SamplePair(data, position + uint64_t(k) * delta); };
        pairs = _mm256_setr_m128i(
            _mm_unpacklo_epi64(_mm_unpacklo_epi32(pair(0), pair(1)), _mm_unpacklo_epi32(pair(2), pair(3))),
            _mm_unpacklo_epi64(_mm_unpacklo_epi32(pair(4), pair(5)), _mm_unpacklo_epi32(pair(6), pair(7))));
        fractions = HalvesInLanes<0>(early, late);
    }
#endif
};

#if defined(QUILL_MIXER_AVX2)

// The sample data read by the eight-frame loops at steps up to two samples a frame: four
// frames from the first's sample on then lie within eight samples (three steps and a fraction
// reach at most six on), so each half reads one 16-byte window and picks its four pairs from
// it with a byte shuffle, rather than reading pairs one by one. The window may reach seven
// samples past the last pair's first sample: sample data and loop tables keep that many spare
// samples after their end. Turning: a ping-pong loop's table, whose turns are read through
// windows of their own and picked alike; where the walk goes backward, a frame takes its two
// samples the other way round and turns its fraction.
template <bool Turning> struct Windows {
    static constexpr uint64_t LongestStep = uint64_t(2) << FractionBits;

    const int16_t* data;
    const uint8_t* turns;  // Turning only

    __attribute__((target("avx2"))) void Eight(uint64_t position, uint64_t delta, __m256i early, __m256i late,
                                               __m256i& pairs, __m256i& fractions) const
    {
        const __m256i indices = HalvesInLanes<1>(early, late);
        // Each frame's sample index less its half's first, in each byte of the frame's lane.
        const __m256i offsets = _mm256_sub_epi32(indices, _mm256_shuffle_epi32(indices, _MM_SHUFFLE(0, 0, 0, 0)));
        const __m256i lowBytes = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0, 0, 0, 0, 4, 4,
                                                  4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
        const __m256i spread = _mm256_shuffle_epi8(offsets, lowBytes);
        // The byte picks of a pair: 2k, 2k + 1, 2k + 2, 2k + 3.
        __m256i picks = _mm256_add_epi32(_mm256_add_epi32(spread, spread), _mm256_set1_epi32(0x03020100));
        const uint64_t second = position + 4 * delta;
        fractions = HalvesInLanes<0>(early, late);
        if constexpr (Turning) {
            const __m256i turned = _mm256_shuffle_epi8(ReadTurns(position, second), spread);
            // The other way round: 2k + 2, 2k + 3, 2k, 2k + 1.
            picks = _mm256_add_epi8(picks, _mm256_and_si256(turned, _mm256_set1_epi32(int32_t(0xFEFE0202))));
            fractions = _mm256_xor_si256(fractions, turned);
        }
        pairs = _mm256_shuffle_epi8(ReadSamples(position, second), picks);
    }

    // The windows of samples (of turns) at two positions, in the low and high lanes.
    __attribute__((target("avx2"))) __m256i ReadSamples(uint64_t low, uint64_t high) const
    {
        const auto window = [this](uint64_t at) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + (at >> FractionBits)));
        };
        return _mm256_setr_m128i(window(low), window(high));
    }

    __attribute__((target("avx2"))) __m256i ReadTurns(uint64_t low, uint64_t high) const
    {
        const auto window = [this](uint64_t at) {
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(turns + (at >> FractionBits)));
        };
        return _mm256_setr_m128i(window(low), window(high));
    }
};

using SampleWindows = Windows<false>;

#endif

// A ping-pong loop table's pair at the position: the pair in its low half, the mask the
// fraction is turned by in its high half. The eight-frame loops read the table's samples and
// turns instead at steps up to two (ReadingEight).
struct LoopTable {
    const uint64_t* entries;
    const int16_t* samples;
    const uint8_t* turns;

    float One(uint64_t position) const
    {
        const uint64_t entry = entries[position >> FractionBits];
        const int16_t s0 = int16_t(uint16_t(entry)), s1 = int16_t(uint16_t(entry >> 16));
        const float w = float((uint32_t(position) ^ uint32_t(entry >> 32)) >> 1) * InterpolationScale;
        return float(s0) + w * float(s1 - s0);
    }

#if defined(__SSE2__)
    __m128 Four(uint64_t position, uint64_t delta, __m128i fractions) const
    {
        const auto entry = [&](int k) { return int64_t(entries[(position + uint64_t(k) * delta) >> FractionBits]); };
        const __m128i firstTwo = _mm_set_epi64x(entry(1), entry(0));
        const __m128i lastTwo = _mm_set_epi64x(entry(3), entry(2));
        return InterpolatePairs(Halves<0>(firstTwo, lastTwo), _mm_xor_si128(fractions, Halves<1>(firstTwo, lastTwo)));
    }
#endif

#if defined(QUILL_MIXER_AVX2)
    __attribute__((target("avx2"))) void Eight(uint64_t position, uint64_t delta, __m256i early, __m256i late,
                                               __m256i& pairs, __m256i& fractions) const
    {
        const auto entry = [&](int k) { return int64_t(entries[(position + uint64_t(k) * delta) >> FractionBits]); };
        const __m256i first = _mm256_setr_epi64x(entry(0), entry(1), entry(4), entry(5));
        const __m256i last = _mm256_setr_epi64x(entry(2), entry(3), entry(6), entry(7));
        pairs = HalvesInLanes<0>(first, last);
        fractions = _mm256_xor_si256(HalvesInLanes<0>(early, late), HalvesInLanes<1>(first, last));
    }
#endif
};

#if defined(__SSE2__)

// Four consecutive frames at a time: the source gives their interpolated samples, with the
// same operations on the same values as its one-frame read, so every sum is bit for bit what
// the one-frame loop gives.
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
    template <class Source> __m128 Interpolate(const Source& source) const
    {
        return source.Four(position, delta, Halves<0>(early, late));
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

#endif

#if defined(QUILL_MIXER_AVX2)

// Left and right gains for four frames.
__attribute__((target("avx2"))) inline __m256 EightGains(float gainLeft, float gainRight)
{
    return _mm256_setr_ps(gainLeft, gainRight, gainLeft, gainRight, gainLeft, gainRight, gainLeft, gainRight);
}

// Interpolates eight frames from their sample pairs and fractions (frames 0-7 in order), with the same operations on
// the same values as Interpolate, and adds them times the gains (left, right of frames 0-3, then of frames 4-7) to the
// frames at out.
__attribute__((target("avx2"))) inline void AddEightFrames(float* out, __m256i pairs, __m256i fractions,
                                                           __m256 gainsFirstFour, __m256 gainsLastFour)
{
    const __m256i s0 = _mm256_madd_epi16(pairs, _mm256_set1_epi32(FirstOfPair));
    const __m256i difference = _mm256_madd_epi16(pairs, _mm256_set1_epi32(SecondMinusFirst));
    const __m256 w
        = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(fractions, 1)), _mm256_set1_ps(InterpolationScale));
    const __m256 s = _mm256_add_ps(_mm256_cvtepi32_ps(s0), _mm256_mul_ps(w, _mm256_cvtepi32_ps(difference)));
    // Each sample twice, for the left and right of its frame: frames 0-3, then 4-7.
    const __m256 first = _mm256_permutevar8x32_ps(s, _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
    const __m256 last = _mm256_permutevar8x32_ps(s, _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7));
    _mm256_storeu_ps(out, _mm256_add_ps(_mm256_loadu_ps(out), _mm256_mul_ps(first, gainsFirstFour)));
    _mm256_storeu_ps(out + 8, _mm256_add_ps(_mm256_loadu_ps(out + 8), _mm256_mul_ps(last, gainsLastFour)));
}

// Eight consecutive frames at a time, as FourFrames steps four: the source reads their sample
// pairs and fractions from their positions.
class EightFrames {
public:
    __attribute__((target("avx2"))) EightFrames(uint64_t position, uint64_t delta)
        : position(position),
          delta(delta),
          early(_mm256_setr_epi64x(int64_t(position), int64_t(position + delta), int64_t(position + 4 * delta),
                                   int64_t(position + 5 * delta))),
          late(_mm256_add_epi64(early, _mm256_set1_epi64x(int64_t(2 * delta)))),
          step(_mm256_set1_epi64x(int64_t(8 * delta)))
    { }

    uint64_t Position() const { return position; }

    template <class Source>
    __attribute__((target("avx2"))) void Read(const Source& source, __m256i& pairs, __m256i& fractions) const
    {
        source.Eight(position, delta, early, late, pairs, fractions);
    }

    __attribute__((target("avx2"))) void Advance()
    {
        position += 8 * delta;
        early = _mm256_add_epi64(early, step);
        late = _mm256_add_epi64(late, step);
    }

private:
    uint64_t position;  // of the first of the eight frames
    uint64_t delta;
    __m256i early;  // positions of frames 0, 1, 4 and 5, for their fractions
    __m256i late;   // of frames 2, 3, 6 and 7
    __m256i step;
};

// Eight frames at a time with constant gains, as FourFrames and AddFourFrames do four: the
// source gives the sample pairs and fractions, the rest is the same operations on the same
// values in eight lanes. Built for AVX2 whatever the build's baseline; only called where the
// processor has it. Sample indices fit 31 bits: samples come from memory blocks whose size is a
// 32-bit signed count of bytes.
template <class Source>
__attribute__((target("avx2"))) uint64_t MixSettledEight(float* out, int32_t frames, const Source& source,
                                                         uint64_t position, uint64_t delta, float gainLeft,
                                                         float gainRight)
{
    EightFrames eight(position, delta);
    const __m256 gains = EightGains(gainLeft, gainRight);
    for (int32_t i = 0; i + 7 < frames; i += 8) {
        __m256i pairs, fractions;
        eight.Read(source, pairs, fractions);
        AddEightFrames(out + 2 * i, pairs, fractions, gains, gains);
        eight.Advance();
    }
    return eight.Position();
}

// Runs an eight-frame loop on the source; at steps up to two, on windows of sample data or of a
// ping-pong table's samples and turns instead.
template <class Source, class Loop> uint64_t ReadingEight(const Source& source, uint64_t, Loop&& loop)
{
    return loop(source);
}

template <class Loop> uint64_t ReadingEight(const SampleData& source, uint64_t delta, Loop&& loop)
{
    return delta <= SampleWindows::LongestStep ? loop(SampleWindows{source.data, nullptr}) : loop(source);
}

template <class Loop> uint64_t ReadingEight(const LoopTable& source, uint64_t delta, Loop&& loop)
{
    return delta <= Windows<true>::LongestStep ? loop(Windows<true>{source.samples, source.turns}) : loop(source);
}

// Rounds the gains (left, right in the low lanes) to applied gains and back, lane by lane as
// GainOfApplied(AppliedGainOf(gain)).
__attribute__((target("avx2"))) inline __m128 RoundedGains(__m128 gains)
{
    const __m128 applied
        = _mm_cvtepi32_ps(_mm_cvtps_epi32(_mm_mul_ps(_mm_mul_ps(gains, _mm_set1_ps(255.0f)), _mm_set1_ps(256.0f))));
    return _mm_div_ps(_mm_div_ps(applied, _mm_set1_ps(256.0f)), _mm_set1_ps(255.0f));
}

#endif

// The first frame after frame `at` (at position atPosition) whose position is at or past the next
// multiple of loopEvery.
inline int64_t NextLoopPointFrame(int64_t at, uint64_t atPosition, uint64_t delta, uint64_t loopEvery)
{
    const uint64_t next = (atPosition / loopEvery + 1) * loopEvery;
    return at + int64_t((next - atPosition + delta - 1) / delta);
}

#if defined(QUILL_MIXER_AVX2)

// Eight frames at a time along a ramp, as the four-frame loop in MixRamped: the gains (left,
// right in the low lanes) are summed frame by frame as there, the rest runs in eight lanes as
// in MixSettledEight. With loopEvery (not 0), the gains are also rounded (RoundedGains) at each
// frame that is the first at or past a multiple of it, up to and including the frame after the
// last; a block of eight frames that holds such a frame is summed frame by frame. Leaves the
// gains where the ramp reached; returns the position after the frames.
template <class Source>
__attribute__((target("avx2"))) uint64_t MixRampedEight(float* out, int32_t frames, const Source& source,
                                                        uint64_t position, uint64_t delta, __m128& gains,
                                                        __m128 increments, uint64_t loopEvery)
{
    EightFrames eight(position, delta);
    int64_t loopPoint = loopEvery ? NextLoopPointFrame(0, position, delta, loopEvery) : INT64_MAX;
    __m128 g0 = gains;
    for (int32_t i = 0; i + 7 < frames; i += 8) {
        __m256 firstFour, lastFour;
        if (loopPoint >= i + 8) {
            const __m128 g1 = _mm_add_ps(g0, increments);
            const __m128 g2 = _mm_add_ps(g1, increments);
            const __m128 g3 = _mm_add_ps(g2, increments);
            const __m128 g4 = _mm_add_ps(g3, increments);
            const __m128 g5 = _mm_add_ps(g4, increments);
            const __m128 g6 = _mm_add_ps(g5, increments);
            const __m128 g7 = _mm_add_ps(g6, increments);
            firstFour = _mm256_setr_m128(_mm_movelh_ps(g0, g1), _mm_movelh_ps(g2, g3));
            lastFour = _mm256_setr_m128(_mm_movelh_ps(g4, g5), _mm_movelh_ps(g6, g7));
            g0 = _mm_add_ps(g7, increments);
        } else {
            __m128 g[8];
            for (int k = 0; k < 8; ++k) {
                if (i + k == loopPoint) {
                    g0 = RoundedGains(g0);
                    loopPoint = NextLoopPointFrame(loopPoint, position + uint64_t(loopPoint) * delta, delta, loopEvery);
                }
                g[k] = g0;
                g0 = _mm_add_ps(g0, increments);
            }
            firstFour = _mm256_setr_m128(_mm_movelh_ps(g[0], g[1]), _mm_movelh_ps(g[2], g[3]));
            lastFour = _mm256_setr_m128(_mm_movelh_ps(g[4], g[5]), _mm_movelh_ps(g[6], g[7]));
        }
        __m256i pairs, fractions;
        eight.Read(source, pairs, fractions);
        AddEightFrames(out + 2 * i, pairs, fractions, firstFour, lastFour);
        eight.Advance();
    }
    if (loopPoint == (frames & ~7))
        g0 = RoundedGains(g0);
    gains = g0;
    return eight.Position();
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

template <class Source>
uint64_t Ramped(float* out, int32_t frames, const Source& source, uint64_t position, uint64_t delta, float& gainLeft,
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
            position = ReadingEight(source, delta, [&](const auto& eight) {
                return MixRampedEight(out, i, eight, position, delta, gains, increments, 0);
            });
        }
#endif
        if (frames - i >= 4) {
            FourFrames four(position, delta);
            for (; i + 3 < frames; i += 4) {
                const __m128 second = _mm_add_ps(gains, increments);
                const __m128 third = _mm_add_ps(second, increments);
                const __m128 fourth = _mm_add_ps(third, increments);
                AddFourFrames(out + 2 * i, four.Interpolate(source), _mm_movelh_ps(gains, second),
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
        const float s = source.One(position);
        out[2 * i] += s * gainLeft;
        out[2 * i + 1] += s * gainRight;
        gainLeft += incLeft;
        gainRight += incRight;
        position += delta;
    }
    return position;
}

template <class Source>
uint64_t Settled(float* out, int32_t frames, const Source& source, uint64_t position, uint64_t delta, float gainLeft,
                 float gainRight)
{
    int32_t i = 0;
#if defined(QUILL_MIXER_AVX2)
    if (frames >= 8 && mixerUsesAvx2) {
        i = frames & ~7;
        position = ReadingEight(source, delta, [&](const auto& eight) {
            return MixSettledEight(out, i, eight, position, delta, gainLeft, gainRight);
        });
    }
#endif
#if defined(__SSE2__)
    if (frames - i >= 4) {
        FourFrames four(position, delta);
        const __m128 gains = _mm_setr_ps(gainLeft, gainRight, gainLeft, gainRight);
        for (; i + 3 < frames; i += 4) {
            AddFourFrames(out + 2 * i, four.Interpolate(source), gains, gains);
            four.Advance();
        }
        position = four.Position();
    }
#endif
    for (; i + 1 < frames; i += 2) {
        const float s0 = source.One(position);
        const float s1 = source.One(position + delta);
        out[2 * i] += s0 * gainLeft;
        out[2 * i + 1] += s0 * gainRight;
        out[2 * i + 2] += s1 * gainLeft;
        out[2 * i + 3] += s1 * gainRight;
        position += 2 * delta;
    }
    return position;
}

// Ramped, with the gains rounded to applied gains and back at each frame that is the first at or
// past a multiple of loopEvery: eight frames at a time where the processor has AVX2, then in the
// segments between those frames.
template <class Source>
uint64_t RampedOverLoopPoints(float* out, int32_t frames, const Source& source, uint64_t position, uint64_t delta,
                              float& gainLeft, float& gainRight, float incLeft, float incRight, uint64_t loopEvery)
{
    int32_t done = 0;
#if defined(QUILL_MIXER_AVX2)
    if (frames >= 8 && mixerUsesAvx2) {
        done = frames & ~7;
        __m128 gains = _mm_setr_ps(gainLeft, gainRight, 0.0f, 0.0f);
        const __m128 increments = _mm_setr_ps(incLeft, incRight, 0.0f, 0.0f);
        position = ReadingEight(source, delta, [&](const auto& eight) {
            return MixRampedEight(out, done, eight, position, delta, gains, increments, loopEvery);
        });
        gainLeft = _mm_cvtss_f32(gains);
        gainRight = _mm_cvtss_f32(_mm_shuffle_ps(gains, gains, _MM_SHUFFLE(1, 1, 1, 1)));
    }
#endif
    while (done < frames) {
        const int64_t loopPoint = NextLoopPointFrame(done, position, delta, loopEvery);
        const int32_t n = int32_t(std::min<int64_t>(loopPoint, frames)) - done;
        position = Ramped(out + 2 * done, n, source, position, delta, gainLeft, gainRight, incLeft, incRight);
        done += n;
        if (done < frames) {
            gainLeft = GainOfApplied(AppliedGainOf(gainLeft));
            gainRight = GainOfApplied(AppliedGainOf(gainRight));
        }
    }
    return position;
}

}  // namespace

uint64_t MixRampedOverLoopPoints(float* out, int32_t frames, const int16_t* loopSamples, uint64_t position,
                                 uint64_t delta, float& gainLeft, float& gainRight, float incLeft, float incRight,
                                 uint64_t loopEvery)
{
    return RampedOverLoopPoints(out, frames, SampleData{loopSamples}, position, delta, gainLeft, gainRight, incLeft,
                                incRight, loopEvery);
}

uint64_t MixRampedOverLoopPoints(float* out, int32_t frames, const PingPongTable& table, uint64_t position,
                                 uint64_t delta, float& gainLeft, float& gainRight, float incLeft, float incRight,
                                 uint64_t loopEvery)
{
    return RampedOverLoopPoints(out, frames, LoopTable{table.pairs, table.samples, table.turns}, position, delta,
                                gainLeft, gainRight, incLeft, incRight, loopEvery);
}

uint64_t MixRamped(float* out, int32_t frames, const int16_t* data, uint64_t position, uint64_t delta, float& gainLeft,
                   float& gainRight, float incLeft, float incRight)
{
    return Ramped(out, frames, SampleData{data}, position, delta, gainLeft, gainRight, incLeft, incRight);
}

uint64_t MixRamped(float* out, int32_t frames, const PingPongTable& table, uint64_t position, uint64_t delta,
                   float& gainLeft, float& gainRight, float incLeft, float incRight)
{
    return Ramped(out, frames, LoopTable{table.pairs, table.samples, table.turns}, position, delta, gainLeft, gainRight,
                  incLeft, incRight);
}

uint64_t MixSettled(float* out, int32_t frames, const int16_t* data, uint64_t position, uint64_t delta, float gainLeft,
                    float gainRight)
{
    return Settled(out, frames, SampleData{data}, position, delta, gainLeft, gainRight);
}

uint64_t MixSettled(float* out, int32_t frames, const PingPongTable& table, uint64_t position, uint64_t delta,
                    float gainLeft, float gainRight)
{
    return Settled(out, frames, LoopTable{table.pairs, table.samples, table.turns}, position, delta, gainLeft,
                   gainRight);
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
