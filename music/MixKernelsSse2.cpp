// The SSE2 set: four frames at a time in four float lanes, with the operations of the plain set
// on the same values; the rest of a run goes to the plain set. x86-64 builds only.
#include <immintrin.h>

#include <cstring>

#include "music/MixKernels.h"

namespace {

#include "music/MixKernelBody.h"

// The low (High = 0) or high halves of four 64-bit values, two in each operand, in order.
template <int High> __m128i Halves(__m128i firstTwo, __m128i lastTwo)
{
    constexpr int Pick = High ? _MM_SHUFFLE(3, 1, 3, 1) : _MM_SHUFFLE(2, 0, 2, 0);
    return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(firstTwo), _mm_castsi128_ps(lastTwo), Pick));
}

struct Four : PairedGains {
    static constexpr int Frames = 4;
    static constexpr uint64_t WindowStep = 0;  // reads sample data pair by pair

    class Positions {
    public:
        Positions(uint64_t position, uint64_t delta)
            : position(position),
              delta(delta),
              early(_mm_set_epi64x(int64_t(position + delta), int64_t(position))),
              late(_mm_set_epi64x(int64_t(position + 3 * delta), int64_t(position + 2 * delta))),
              step(_mm_set1_epi64x(int64_t(4 * delta)))
        { }
        uint64_t First() const { return position; }
        uint64_t At(int k) const { return position + uint64_t(k) * delta; }
        __m128i Fractions() const { return Halves<0>(early, late); }
        void Advance()
        {
            position += 4 * delta;
            early = _mm_add_epi64(early, step);
            late = _mm_add_epi64(late, step);
        }

    private:
        uint64_t position, delta;
        __m128i early;  // positions of frames 0 and 1, for their fractions
        __m128i late;   // of frames 2 and 3
        __m128i step;
    };

    struct Gains {
        __m128 firstTwo, lastTwo;  // left, right of frames 0 and 1; of frames 2 and 3
    };
    static Gains Spread(const Gain* g) { return {_mm_movelh_ps(g[0], g[1]), _mm_movelh_ps(g[2], g[3])}; }
    static Gains Same(Gain g) { return {_mm_movelh_ps(g, g), _mm_movelh_ps(g, g)}; }

    // The four frames' entries read one by one: sample pairs alone, or pairs with the masks that
    // turn their fractions.
    template <class Source> static __m128 Read(const Source& source, const Positions& at)
    {
        if constexpr (Source::Masked) {
            const auto entry = [&](int k) { return int64_t(source.Entry(at.At(k))); };
            const __m128i firstTwo = _mm_set_epi64x(entry(1), entry(0));
            const __m128i lastTwo = _mm_set_epi64x(entry(3), entry(2));
            return Interpolate(Halves<0>(firstTwo, lastTwo),
                               _mm_xor_si128(at.Fractions(), Halves<1>(firstTwo, lastTwo)));
        } else {
            const auto pair = [&](int k) { return _mm_cvtsi32_si128(int32_t(source.Entry(at.At(k)))); };
            const __m128i pairs
                = _mm_unpacklo_epi64(_mm_unpacklo_epi32(pair(0), pair(1)), _mm_unpacklo_epi32(pair(2), pair(3)));
            return Interpolate(pairs, at.Fractions());
        }
    }

    // Four frames from their sample pairs (the first sample in the low half) and fractions, as
    // the plain set interpolates them: multiply-adds of the two 16-bit halves give the first
    // sample and the difference as exact 32-bit integers.
    static __m128 Interpolate(__m128i pairs, __m128i fractions)
    {
        const __m128i s0 = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00000001));          // 1 x s0 + 0 x s1
        const __m128i difference = _mm_madd_epi16(pairs, _mm_set1_epi32(0x0001FFFF));  // -1 x s0 + 1 x s1
        const __m128 w = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(fractions, 1)), _mm_set1_ps(InterpolationScale));
        return _mm_add_ps(_mm_cvtepi32_ps(s0), _mm_mul_ps(w, _mm_cvtepi32_ps(difference)));
    }

    static void AddInto(float* out, __m128 s, const Gains& gains)
    {
        _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_mul_ps(_mm_unpacklo_ps(s, s), gains.firstTwo)));
        _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), _mm_mul_ps(_mm_unpackhi_ps(s, s), gains.lastTwo)));
    }
};

// Eight values at a time: max takes its second operand for NaN, as the plain clip's test does;
// the clamped values convert with the same rounding and fit 16 bits, so the packing does not
// saturate. The rest goes to the plain set.
void Clip(int16_t* out, const float* in, int32_t frames)
{
    const __m128 low = _mm_set1_ps(-32768.0f);
    const __m128 high = _mm_set1_ps(32767.0f);
    int32_t i = 0;
    for (; i + 7 < 2 * frames; i += 8) {
        const __m128 a = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(in + i), low), high);
        const __m128 b = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(in + i + 4), low), high);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b)));
    }
    MixKernelsPlain.clipToPcm16(out + i, in + i, frames - i / 2);
}

}  // namespace

extern const MixKernelSet MixKernelsSse2;
const MixKernelSet MixKernelsSse2{"sse2", MixSettled<Four, MixKernelsPlain>, MixRamped<Four, MixKernelsPlain>, Clip};
