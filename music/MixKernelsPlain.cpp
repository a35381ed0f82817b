// The plain set: one frame at a time, in ordinary arithmetic. The reference for the other sets,
// and the set of builds for processors other than x86-64.
#include <cstring>

#include "music/MixKernels.h"

namespace {

#include "music/MixKernelBody.h"

constexpr float Pcm16Min = -32768.0f;
constexpr float Pcm16Max = 32767.0f;

struct One {
    static constexpr int Frames = 1;
    static constexpr uint64_t WindowStep = 0;  // reads sample data pair by pair

    struct Positions {
        uint64_t position, delta;
        Positions(uint64_t position, uint64_t delta) : position(position), delta(delta) { }
        uint64_t First() const { return position; }
        void Advance() { position += delta; }
    };

    using Gain = StereoGains;
    using Gains = StereoGains;
    static Gain Of(StereoGains gains) { return gains; }
    static StereoGains Stereo(Gain gain) { return gain; }
    static Gain Sum(Gain a, Gain b) { return {a.left + b.left, a.right + b.right}; }
    static Gain Rounded(Gain g)
    {
        return {GainOfApplied(AppliedGainOf(g.left)), GainOfApplied(AppliedGainOf(g.right))};
    }
    static Gains Spread(const Gain* each) { return each[0]; }
    static Gains Same(Gain gain) { return gain; }

    // The two samples of a source's entry interpolated at the position's fraction, turned by the
    // entry's mask.
    template <class Source> static float Read(const Source& source, const Positions& at)
    {
        const uint64_t entry = source.Entry(at.position);
        const int32_t s0 = int16_t(uint16_t(entry)), s1 = int16_t(uint16_t(entry >> 16));
        const float w = float((uint32_t(at.position) ^ uint32_t(entry >> 32)) >> 1) * InterpolationScale;
        return float(s0) + w * float(s1 - s0);
    }

    static void AddInto(float* out, float sample, Gains gains)
    {
        out[0] += sample * gains.left;
        out[1] += sample * gains.right;
    }
};

void Clip(int16_t* out, const float* in, int32_t frames)
{
    for (int32_t i = 0; i < 2 * frames; ++i) {
        float x = in[i];
        if (!(x >= Pcm16Min))
            x = Pcm16Min;  // also catches NaN
        if (x > Pcm16Max)
            x = Pcm16Max;
        out[i] = int16_t(lrintf(x));  // rounds to nearest, ties to even
    }
}

}  // namespace

extern const MixKernelSet MixKernelsPlain;
const MixKernelSet MixKernelsPlain{"plain", MixSettled<One, MixKernelsPlain>, MixRamped<One, MixKernelsPlain>, Clip};
