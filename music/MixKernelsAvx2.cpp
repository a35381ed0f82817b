// The AVX2 set: eight frames at a time in eight float lanes, with the operations of the plain
// set on the same values; the rest of a run goes to the SSE2 set. Compiled for AVX2 (this file
// alone) and chosen only where the processor has it; x86-64 builds only.
#include <immintrin.h>

#include <cstring>

#include "music/MixKernels.h"

namespace {

#include "music/MixKernelBody.h"

// The low (High = 0) or high halves of the 64-bit values of a and b, within each 128-bit lane:
// a0 a1 b0 b1 | a2 a3 b2 b3. Eight frames' positions are kept as frames 0, 1, 4, 5 in a and 2,
// 3, 6, 7 in b, which gives them in order, frames 0-3 | 4-7.
template <int High> __m256i HalvesInLanes(__m256i a, __m256i b)
{
    constexpr int Pick = High ? _MM_SHUFFLE(3, 1, 3, 1) : _MM_SHUFFLE(2, 0, 2, 0);
    return _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), Pick));
}

// Source: sample data read through windows, at steps up to two samples a frame: four frames
// from the first's sample on then lie within eight samples (three steps and a fraction reach at
// most six on), so each half of eight frames reads one 16-byte window and picks its four pairs
// from it with a byte shuffle. The window reaches up to seven samples past the last pair's
// first sample: sample data and forward loop tables keep SpareSamples after their end.
struct SampleWindows {
    const int16_t* data;
};

class EightPositions {
public:
    EightPositions(uint64_t position, uint64_t delta)
        : position(position),
          delta(delta),
          early(_mm256_setr_epi64x(int64_t(position), int64_t(position + delta), int64_t(position + 4 * delta),
                                   int64_t(position + 5 * delta))),
          late(_mm256_add_epi64(early, _mm256_set1_epi64x(int64_t(2 * delta)))),
          step(_mm256_set1_epi64x(int64_t(8 * delta)))
    { }
    uint64_t First() const { return position; }
    uint64_t At(int k) const { return position + uint64_t(k) * delta; }
    __m256i Fractions() const { return HalvesInLanes<0>(early, late); }
    __m256i Indices() const { return HalvesInLanes<1>(early, late); }
    void Advance()
    {
        position += 8 * delta;
        early = _mm256_add_epi64(early, step);
        late = _mm256_add_epi64(late, step);
    }

private:
    uint64_t position, delta;
    __m256i early;  // positions of frames 0, 1, 4 and 5
    __m256i late;   // of frames 2, 3, 6 and 7
    __m256i step;
};

// Eight frames interpolated from their sample pairs (the first sample in the low half) and
// fractions, as the plain set does.
__m256 Interpolate(__m256i pairs, __m256i fractions)
{
    const __m256i s0 = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00000001));          // 1 x s0 + 0 x s1
    const __m256i difference = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x0001FFFF));  // -1 x s0 + 1 x s1
    const __m256 w
        = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(fractions, 1)), _mm256_set1_ps(InterpolationScale));
    return _mm256_add_ps(_mm256_cvtepi32_ps(s0), _mm256_mul_ps(w, _mm256_cvtepi32_ps(difference)));
}

struct Eight : PairedGains {
    static constexpr int Frames = 8;
    static constexpr uint64_t WindowStep = uint64_t(2) << FractionBits;
    using Windows = SampleWindows;
    using Positions = EightPositions;

    struct Gains {
        __m256 firstFour, lastFour;  // left, right of frames 0-3; of frames 4-7
    };
    static Gains Spread(const Gain* g)
    {
        return {_mm256_setr_m128(_mm_movelh_ps(g[0], g[1]), _mm_movelh_ps(g[2], g[3])),
                _mm256_setr_m128(_mm_movelh_ps(g[4], g[5]), _mm_movelh_ps(g[6], g[7]))};
    }
    static Gains Same(Gain g)
    {
        const __m128 two = _mm_movelh_ps(g, g);
        return {_mm256_setr_m128(two, two), _mm256_setr_m128(two, two)};
    }

    // A source's entries read one by one (a gather is slower on some processors): sample pairs
    // alone, or pairs with the masks that turn their fractions.
    template <class Source> static __m256 Read(const Source& source, const Positions& at)
    {
        if constexpr (Source::Masked) {
            const auto entry = [&](int k) { return int64_t(source.Entry(at.At(k))); };
            const __m256i first = _mm256_setr_epi64x(entry(0), entry(1), entry(4), entry(5));
            const __m256i last = _mm256_setr_epi64x(entry(2), entry(3), entry(6), entry(7));
            return Interpolate(HalvesInLanes<0>(first, last),
                               _mm256_xor_si256(at.Fractions(), HalvesInLanes<1>(first, last)));
        } else {
            const auto pair = [&](int k) { return _mm_cvtsi32_si128(int32_t(source.Entry(at.At(k)))); };
            const auto four = [&](int k) {
                return _mm_unpacklo_epi64(_mm_unpacklo_epi32(pair(k), pair(k + 1)),
                                          _mm_unpacklo_epi32(pair(k + 2), pair(k + 3)));
            };
            return Interpolate(_mm256_setr_m128i(four(0), four(4)), at.Fractions());
        }
    }

    static __m256 Read(const SampleWindows& source, const Positions& at)
    {
        const __m256i indices = at.Indices();
        // Each frame's sample index less its half's first, in each byte of the frame's lane.
        const __m256i offsets = _mm256_sub_epi32(indices, _mm256_shuffle_epi32(indices, _MM_SHUFFLE(0, 0, 0, 0)));
        const __m256i lowBytes = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0, 0, 0, 0, 4, 4,
                                                  4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
        const __m256i spread = _mm256_shuffle_epi8(offsets, lowBytes);
        // The byte picks of a pair: 2k, 2k + 1, 2k + 2, 2k + 3.
        const __m256i picks = _mm256_add_epi32(_mm256_add_epi32(spread, spread), _mm256_set1_epi32(0x03020100));
        const auto window = [&](uint64_t at) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(source.data + (at >> FractionBits)));
        };
        const __m256i windows = _mm256_setr_m128i(window(at.At(0)), window(at.At(4)));
        return Interpolate(_mm256_shuffle_epi8(windows, picks), at.Fractions());
    }

    static void AddInto(float* out, __m256 s, const Gains& gains)
    {
        // Each sample twice, for the left and right of its frame: frames 0-3, then 4-7.
        const __m256 first = _mm256_permutevar8x32_ps(s, _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
        const __m256 last = _mm256_permutevar8x32_ps(s, _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7));
        _mm256_storeu_ps(out, _mm256_add_ps(_mm256_loadu_ps(out), _mm256_mul_ps(first, gains.firstFour)));
        _mm256_storeu_ps(out + 8, _mm256_add_ps(_mm256_loadu_ps(out + 8), _mm256_mul_ps(last, gains.lastFour)));
    }
};

// Sixteen values at a time, as the SSE2 set's eight; the rest goes to the SSE2 set.
void Clip(int16_t* out, const float* in, int32_t frames)
{
    const __m256 low = _mm256_set1_ps(-32768.0f);
    const __m256 high = _mm256_set1_ps(32767.0f);
    int32_t i = 0;
    for (; i + 15 < 2 * frames; i += 16) {
        const __m256 a = _mm256_min_ps(_mm256_max_ps(_mm256_loadu_ps(in + i), low), high);
        const __m256 b = _mm256_min_ps(_mm256_max_ps(_mm256_loadu_ps(in + i + 8), low), high);
        // The pack works within each half: a0-3 b0-3 | a4-7 b4-7, put back in order.
        const __m256i packed = _mm256_packs_epi32(_mm256_cvtps_epi32(a), _mm256_cvtps_epi32(b));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0)));
    }
    MixKernelsSse2.clipToPcm16(out + i, in + i, frames - i / 2);
}

}  // namespace

extern const MixKernelSet MixKernelsAvx2;
const MixKernelSet MixKernelsAvx2{"avx2", MixSettled<Eight, MixKernelsSse2>, MixRamped<Eight, MixKernelsSse2>, Clip};
