// The kernels' bodies, written once for any width: each instruction set's file
// (MixKernelsPlain.cpp, MixKernelsSse2.cpp, MixKernelsAvx2.cpp) includes this, then defines its
// lane type L, which mixes L::Frames consecutive frames at a time:
//   L::WindowStep      0, or the largest step at which L reads sample data through L::Windows
//   L::Positions       the frames' positions: (position, delta), First(), Advance()
//   L::Gain            one frame's left and right gains: L::Of(StereoGains), L::Stereo(Gain),
//                      L::Sum(Gain, Gain), L::Rounded(Gain) (to applied gains and back)
//   L::Gains           the gains of L::Frames frames: L::Spread(const Gain*), L::Same(Gain)
//   L::Read(source, positions)   the frames' interpolated samples, for each source (whose
//                      Entry(position) is its pair, with the mask that turns the fraction when
//                      Masked)
//   L::AddInto(out, samples, gains)
// Every width does the same operations on the same values, so each frame's sum is bit for bit
// what the plain set gives. A body mixes whole groups of L::Frames frames and returns the
// position after them; the set's entry points hand the rest of a run to a narrower set.
// Included once per instruction set, inside that file's anonymous namespace (the AVX2 file's
// code must not be shared with the others).

#if defined(__SSE2__) && defined(__x86_64__)
// The gains of the SSE2 and AVX2 sets (their L::Gain and its operations): one frame's left and
// right gains in the low two lanes of a register, with the plain set's arithmetic in each lane.
struct PairedGains {
    using Gain = __m128;
    static Gain Of(StereoGains g) { return _mm_setr_ps(g.left, g.right, 0.0f, 0.0f); }
    static StereoGains Stereo(Gain g)
    {
        return {_mm_cvtss_f32(g), _mm_cvtss_f32(_mm_shuffle_ps(g, g, _MM_SHUFFLE(1, 1, 1, 1)))};
    }
    static Gain Sum(Gain a, Gain b) { return _mm_add_ps(a, b); }
    static Gain Rounded(Gain g)
    {
        const __m128 applied
            = _mm_cvtepi32_ps(_mm_cvtps_epi32(_mm_mul_ps(_mm_mul_ps(g, _mm_set1_ps(255.0f)), _mm_set1_ps(256.0f))));
        return _mm_div_ps(_mm_div_ps(applied, _mm_set1_ps(256.0f)), _mm_set1_ps(255.0f));
    }
};
#endif

// The frames (counted from the run's first) at which a ramp's gains are rounded: each first
// frame at or past a multiple of roundEvery. None without roundEvery.
struct RoundingFrames {
    uint64_t position, delta, every;
    int64_t next;

    RoundingFrames(MixSteps steps, uint64_t roundEvery)
        : position(steps.position), delta(steps.delta), every(roundEvery), next(INT64_MAX)
    {
        if (every && delta)
            Pass(0);
    }

    // Moves next past frame `at` (at position + at x delta).
    void Pass(int64_t at)
    {
        const uint64_t atPosition = position + uint64_t(at) * delta;
        const uint64_t multiple = (atPosition / every + 1) * every;
        next = at + int64_t((multiple - atPosition + delta - 1) / delta);
    }
};

// Source: sample data, read a pair at a time: the entry of a frame is its pair zero-extended
// (no mask: the fraction stays as it is).
struct SampleData {
    static constexpr bool Masked = false;
    const int16_t* data;

    uint64_t Entry(uint64_t position) const
    {
        uint32_t pair;
        memcpy(&pair, data + (position >> FractionBits), sizeof pair);
        return pair;
    }
};

// Source: a ping-pong loop's pairs (LoopTable.h): the pair in the low half of an entry, the mask
// that turns the fraction in the high half.
struct PingPongPairs {
    static constexpr bool Masked = true;
    const uint64_t* pairs;

    uint64_t Entry(uint64_t position) const { return pairs[position >> FractionBits]; }
};

template <class L, class Source>
uint64_t SettledBody(float* out, int32_t frames, MixSteps steps, const Source& source, StereoGains gains)
{
    typename L::Positions at(steps.position, steps.delta);
    const typename L::Gains same = L::Same(L::Of(gains));
    for (int32_t i = 0; i + L::Frames <= frames; i += L::Frames) {
        L::AddInto(out + 2 * i, L::Read(source, at), same);
        at.Advance();
    }
    return at.First();
}

// The gains of the L::Frames frames from frame i on, summed frame by frame; with Rounding,
// rounded first at the frames due.
template <class L, bool Rounding>
typename L::Gains NextRampGains(typename L::Gain& gain, typename L::Gain increment, RoundingFrames& rounding, int32_t i)
{
    typename L::Gain each[L::Frames];
#pragma GCC unroll 8  // whole, so that the gains stay in registers
    for (int k = 0; k < L::Frames; ++k) {
        if (Rounding && i + k == rounding.next) {
            gain = L::Rounded(gain);
            rounding.Pass(i + k);
        }
        each[k] = gain;
        gain = L::Sum(gain, increment);
    }
    return L::Spread(each);
}

template <class L, class Source>
uint64_t RampedBody(float* out, int32_t frames, MixSteps steps, const Source& source, GainRamp& ramp,
                    uint64_t roundEvery)
{
    typename L::Positions at(steps.position, steps.delta);
    typename L::Gain gain = L::Of(ramp.gains);
    const typename L::Gain increment = L::Of(ramp.increments);
    RoundingFrames rounding(steps, roundEvery);
    int32_t i = 0;
    for (; i + L::Frames <= frames; i += L::Frames) {
        const typename L::Gains gains = rounding.next >= i + L::Frames
                                            ? NextRampGains<L, false>(gain, increment, rounding, i)
                                            : NextRampGains<L, true>(gain, increment, rounding, i);
        L::AddInto(out + 2 * i, L::Read(source, at), gains);
        at.Advance();
    }
    if (rounding.next == i)  // the frame after the last: where the rest starts
        gain = L::Rounded(gain);
    ramp.gains = L::Stereo(gain);
    return at.First();
}

// Runs body on the source: a ping-pong loop's pairs, or sample data (through windows at steps
// up to L::WindowStep).
template <class L, class Body> uint64_t OnSource(uint64_t delta, MixSource source, Body&& body)
{
    if (source.pairs)
        return body(PingPongPairs{source.pairs});
    if constexpr (L::WindowStep > 0) {
        if (delta <= L::WindowStep)
            return body(typename L::Windows{source.samples});
    }
    return body(SampleData{source.samples});
}

// Entry points of a set of width L::Frames: whole groups of L::Frames frames, then the rest
// through the set Narrower.
template <class L, const MixKernelSet& Narrower>
uint64_t MixSettled(float* out, int32_t frames, MixSteps steps, MixSource source, StereoGains gains)
{
    const int32_t wide = frames - frames % L::Frames;
    if (wide > 0) {
        steps.position = OnSource<L>(steps.delta, source,
                                     [&](const auto& from) { return SettledBody<L>(out, wide, steps, from, gains); });
    }
    if (wide == frames)
        return steps.position;
    return Narrower.mixSettled(out + 2 * wide, frames - wide, steps, source, gains);
}

template <class L, const MixKernelSet& Narrower>
uint64_t MixRamped(float* out, int32_t frames, MixSteps steps, MixSource source, GainRamp& ramp, uint64_t roundEvery)
{
    const int32_t wide = frames - frames % L::Frames;
    if (wide > 0) {
        steps.position = OnSource<L>(steps.delta, source, [&](const auto& from) {
            return RampedBody<L>(out, wide, steps, from, ramp, roundEvery);
        });
    }
    if (wide == frames)
        return steps.position;
    return Narrower.mixRamped(out + 2 * wide, frames - wide, steps, source, ramp, roundEvery);
}
