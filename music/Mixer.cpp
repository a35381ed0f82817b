#include "music/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

MixVoice mixVoices[VoiceCount];

void ResetVoices()
{
    memset(static_cast<void*>(mixVoices), 0, sizeof mixVoices);
    for (int i = 0; i < VoiceCount; ++i) {
        mixVoices[i].index = i;
        mixVoices[i].stepWhole = 1;
    }
}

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

// Positions and steps are unsigned 32.32 fixed point; one unit is 2^-32 sample.
constexpr int FractionBits = 32;
constexpr float GainScale = 255.0f;                         // gains run 0..255
constexpr float AppliedScale = 256.0f;                      // applied gains are 8.8 fixed point
constexpr float InterpolationScale = 1.0f / 2147483648.0f;  // (fraction >> 1) to 0..1
constexpr float Pcm16Min = -32768.0f;
constexpr float Pcm16Max = 32767.0f;

uint64_t Position(const MixVoice& v)
{
    return uint64_t(uint32_t(v.samplePos)) << FractionBits | v.samplePosFrac;
}

void StorePosition(MixVoice& v, uint64_t position)
{
    v.samplePos = int32_t(uint32_t(position >> FractionBits));
    v.samplePosFrac = uint32_t(position);
}

// A negative whole step cannot come from the sequencer; it is read as the largest step,
// which keeps every position sum inside 64 bits.
uint64_t Step(const MixVoice& v)
{
    const uint32_t whole = v.stepWhole < 0 ? uint32_t(INT32_MAX) : uint32_t(v.stepWhole);
    return uint64_t(whole) << FractionBits | v.stepFrac;
}

void StopVoice(MixVoice& v)
{
    v.sample = nullptr;
    v.samplePos = 0;
    v.samplePosFrac = 0;
}

// Linear interpolation between the sample at the position and its successor.
inline float Interpolate(const int16_t* data, uint64_t position)
{
    const int16_t* p = data + (position >> FractionBits);
    const float w = float(uint32_t(position) >> 1) * InterpolationScale;
    const float s0 = p[0];
    return s0 + w * float(p[1] - p[0]);
}

#if defined(__SSE2__)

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
        // Multiply-adds of the two 16-bit halves give the first sample and the difference
        // s1 - s0 as exact 32-bit integers.
        const __m128i s0 = _mm_madd_epi16(pairs, _mm_set1_epi32(FirstOfPair));
        const __m128i difference = _mm_madd_epi16(pairs, _mm_set1_epi32(SecondMinusFirst));
        const __m128i fractions = _mm_castps_si128(
            _mm_shuffle_ps(_mm_castsi128_ps(early), _mm_castsi128_ps(late), _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128 w = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(fractions, 1)), _mm_set1_ps(InterpolationScale));
        return _mm_add_ps(_mm_cvtepi32_ps(s0), _mm_mul_ps(w, _mm_cvtepi32_ps(difference)));
    }

    void Advance()
    {
        position += 4 * delta;
        early = _mm_add_epi64(early, step);
        late = _mm_add_epi64(late, step);
    }

private:
    // 16-bit factors (low half for the first sample, high half for the second).
    static constexpr int32_t FirstOfPair = 0x00000001;       // 1 x s0 + 0 x s1
    static constexpr int32_t SecondMinusFirst = 0x0001FFFF;  // -1 x s0 + 1 x s1

    // The two samples at the position and after it in the low lane (the first in its low half).
    static __m128i SamplePair(const int16_t* data, uint64_t position)
    {
        return _mm_loadu_si32(data + (position >> FractionBits));
    }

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
    const __m128i a = _mm_loadu_si32(data + (position >> FractionBits));
    const __m128i b = _mm_loadu_si32(data + ((position + delta) >> FractionBits));
    const __m128i c = _mm_loadu_si32(data + ((position + 2 * delta) >> FractionBits));
    const __m128i d = _mm_loadu_si32(data + ((position + 3 * delta) >> FractionBits));
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(a, b), _mm_unpacklo_epi32(c, d));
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
    const __m256 gains
        = _mm256_setr_ps(gainLeft, gainRight, gainLeft, gainRight, gainLeft, gainRight, gainLeft, gainRight);
    const __m256i firstOfPair = _mm256_set1_epi32(0x00000001);       // 1 x s0 + 0 x s1
    const __m256i secondMinusFirst = _mm256_set1_epi32(0x0001FFFF);  // -1 x s0 + 1 x s1
    const __m256 scale = _mm256_set1_ps(InterpolationScale);
    for (int32_t i = 0; i + 7 < frames; i += 8) {
        // The positions' low halves (fractions) in frame order; the sample pairs one by one.
        const __m256 e = _mm256_castsi256_ps(early), l = _mm256_castsi256_ps(late);
        const __m256i fractions = _mm256_permute4x64_epi64(
            _mm256_castps_si256(_mm256_shuffle_ps(e, l, _MM_SHUFFLE(2, 0, 2, 0))), _MM_SHUFFLE(3, 1, 2, 0));
        const __m256i pairs
            = _mm256_setr_m128i(FourPairs(data, position, delta), FourPairs(data, position + 4 * delta, delta));
        position += 8 * delta;
        const __m256i s0 = _mm256_madd_epi16(pairs, firstOfPair);
        const __m256i difference = _mm256_madd_epi16(pairs, secondMinusFirst);
        const __m256 w = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(fractions, 1)), scale);
        const __m256 s = _mm256_add_ps(_mm256_cvtepi32_ps(s0), _mm256_mul_ps(w, _mm256_cvtepi32_ps(difference)));
        // s0 s0 s1 s1 | s4 s4 s5 s5 and s2 s2 s3 s3 | s6 s6 s7 s7, then frames 0-3 and 4-7.
        const __m256 low = _mm256_unpacklo_ps(s, s), high = _mm256_unpackhi_ps(s, s);
        float* frame = out + 2 * i;
        _mm256_storeu_ps(frame, _mm256_add_ps(_mm256_loadu_ps(frame),
                                              _mm256_mul_ps(_mm256_permute2f128_ps(low, high, 0x20), gains)));
        _mm256_storeu_ps(frame + 8, _mm256_add_ps(_mm256_loadu_ps(frame + 8),
                                                  _mm256_mul_ps(_mm256_permute2f128_ps(low, high, 0x31), gains)));
        early = _mm256_add_epi64(early, step);
        late = _mm256_add_epi64(late, step);
    }
    return position;
}

#endif

#endif

// Frames with gains that move by the increments every frame (a running ramp, or the odd
// last frame of a settled voice with zero increments). Each frame's gains are the sums of
// all the increments before it, added one at a time.
uint64_t MixRamped(float* out, int32_t frames, const int16_t* data, uint64_t position, uint64_t delta, float& gainLeft,
                   float& gainRight, float incLeft, float incRight)
{
    int32_t i = 0;
#if defined(__SSE2__)
    if (frames >= 4) {
        FourFrames four(position, delta);
        const __m128 increments = _mm_setr_ps(incLeft, incRight, 0.0f, 0.0f);
        __m128 gains = _mm_setr_ps(gainLeft, gainRight, 0.0f, 0.0f);  // left, right in the low lanes
        for (; i + 3 < frames; i += 4) {
            const __m128 second = _mm_add_ps(gains, increments);
            const __m128 third = _mm_add_ps(second, increments);
            const __m128 fourth = _mm_add_ps(third, increments);
            AddFourFrames(out + 2 * i, four.Interpolate(data), _mm_movelh_ps(gains, second),
                          _mm_movelh_ps(third, fourth));
            gains = _mm_add_ps(fourth, increments);
            four.Advance();
        }
        gainLeft = _mm_cvtss_f32(gains);
        gainRight = _mm_cvtss_f32(_mm_shuffle_ps(gains, gains, _MM_SHUFFLE(1, 1, 1, 1)));
        position = four.Position();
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

// Frames with constant gains, two at a time; an odd last frame is left to the caller.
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

// Frames until the position reaches the loop point (0: it is there already), or -1 when
// it never does (a voice standing still). Exact in 64 bits: going forward the last frame
// mixed lies before the end; going backward it lies at or after the loop start.
int64_t FramesToLoopPoint(uint64_t distance, uint64_t step)
{
    if (distance == 0)
        return 0;
    if (step == 0)
        return -1;
    const uint64_t n = distance / step + (distance % step != 0);
    return n > uint64_t(INT32_MAX) ? -1 : int64_t(n);
}

// A settled voice that adds only zeros (a note left to fade out on the twin voice, once
// faded): it is stepped but not mixed.
bool Silent(const MixVoice& v)
{
    return (v.gainLeft | v.gainRight | v.appliedLeft | v.appliedRight) == 0;
}

// Sets up a new ramp from the applied gains unless the running one still aims at the
// current targets.
void SetUpRamp(MixVoice& v)
{
    if (v.rampRemaining != 0 && v.gainLeft == v.rampGoalLeft && v.gainRight == v.rampGoalRight)
        return;
    v.rampGoalLeft = v.gainLeft;
    v.rampGoalRight = v.gainRight;
    const int32_t dLeft = v.gainLeft - (v.appliedLeft >> 8);
    const int32_t dRight = v.gainRight - (v.appliedRight >> 8);
    v.rampIncLeft = dLeft ? float(dLeft) * (1.0f / GainScale) * rampReciprocal : 0.0f;
    v.rampIncRight = dRight ? float(dRight) * (1.0f / GainScale) * rampReciprocal : 0.0f;
    v.rampRemaining = (dLeft || dRight) ? rampSamples : 0;
}

// Takes a position that has reached the loop point back into the loop. False when the
// sample has no loop: the voice has ended.
bool WrapAtLoopPoint(MixVoice& v, const XmSample& s, uint64_t& position)
{
    const uint64_t start = uint64_t(s.loopStart) << FractionBits;
    const uint64_t length = uint64_t(s.loopLength) << FractionBits;
    const uint64_t end = start + length;
    if (s.loopKind == LoopForward) {
        // As many loop lengths as needed: mostly one, which needs no division.
        uint64_t offset = position - start;
        if (offset >= length)
            offset -= length;
        if (offset >= length)
            offset %= length;
        position = start + offset;
        return true;
    }
    if (s.loopKind != LoopPingPong)
        return false;

    // Reflections at the two ends: p -> 2E - p - 2^-32 and p -> 2S - p - 2^-32. Two of
    // them in a row move the position by two loop lengths, so the overshoot is first
    // reduced modulo that; at most two reflections remain.
    const uint64_t period = 2 * length;
    if (v.playDirection == PlayForward) {
        uint64_t over = position - end;
        if (over >= period)
            over %= period;
        // Signed: a loop near the sample's start, overshot by more than its end, reflects
        // to below zero and must bounce off the loop start again.
        const int64_t reflected = int64_t(end) - 1 - int64_t(over);
        v.playDirection = PlayBackward;
        position = uint64_t(reflected);
        if (reflected < int64_t(start)) {
            position = uint64_t(2 * int64_t(start) - 1 - reflected);
            v.playDirection = PlayForward;
        }
    } else {
        uint64_t under = start - position - 1;  // below the loop start, less 2^-32
        if (under >= period)
            under %= period;
        position = start + under;
        v.playDirection = PlayForward;
        if (position >= end) {
            position = 2 * end - 1 - position;
            v.playDirection = PlayBackward;
        }
    }
    return true;
}

// Steps a silent voice over all of the frames left in this call at once, however many loop
// points they cross: the loop folds the straight-line position to where stepping through
// each loop point in turn would have taken it (two reflections of a ping-pong loop move the
// position by two loop lengths; a forward loop repeats every length), which WrapAtLoopPoint
// computes for any overshoot. Stores the position, or stops the voice at the end of a sample
// without a loop. False (nothing done) for steps so large that the straight line would leave
// 62 bits; the caller then goes loop point by loop point.
bool SkipSilentFrames(MixVoice& v, const XmSample& s, uint64_t position, int32_t frames, uint64_t step)
{
    constexpr uint64_t StraightLineLimit = uint64_t(1) << 62;
    uint64_t distance = 0;
    if (__builtin_mul_overflow(uint64_t(frames), step, &distance) || distance >= StraightLineLimit
        || position >= StraightLineLimit)
        return false;
    position = v.playDirection == PlayForward ? position + distance : position - distance;
    if (!WrapAtLoopPoint(v, s, position))
        StopVoice(v);
    else
        StorePosition(v, position);
    return true;
}

// The gains a settled voice is mixed with: the targets for whole pairs of frames, the
// applied gains for an odd last frame. Neither changes while the voice stays settled.
struct SettledGains {
    float left, right;
    float oddLeft, oddRight;
};

SettledGains GainsOf(const MixVoice& v)
{
    return {float(v.gainLeft) / GainScale, float(v.gainRight) / GainScale,
            float(v.appliedLeft) / AppliedScale / GainScale, float(v.appliedRight) / AppliedScale / GainScale};
}

// A position the sequencer never sets (outside the sample) or a loop of no length ends the
// voice rather than read outside its data.
bool Playable(const MixVoice& v, const XmSample& s)
{
    const bool forward = v.playDirection == PlayForward;
    return s.data && v.samplePos >= 0 && (forward || uint32_t(v.samplePos) < s.length)
           && !((s.loopKind == LoopForward || s.loopKind == LoopPingPong) && s.loopLength == 0);
}

// Frames until the voice reaches its next loop point, or -1 when that lies beyond 2^31
// frames. Going forward the loop point is the loop end (the sample's end once the position is
// past the loop end); going backward it is the first position below the loop start.
int64_t FramesToNextLoopPoint(const XmSample& s, uint64_t position, bool forward, uint64_t step)
{
    uint64_t distance;
    if (forward) {
        uint64_t endSample = std::min<uint64_t>(uint64_t(s.loopStart) + s.loopLength, s.length);
        if (position > endSample << FractionBits)
            endSample = s.length;
        const uint64_t end = endSample << FractionBits;
        distance = position < end ? end - position : 0;
    } else {
        const uint64_t start = uint64_t(s.loopStart) << FractionBits;
        distance = position >= start ? position - start + 1 : 0;
    }
    return FramesToLoopPoint(distance, step);
}

// Mixes frames of a sounding voice from position: along its gain ramp (advancing the ramp,
// and settling it at the ramp's end), or at its settled gains. Returns the position after them.
uint64_t MixSegment(MixVoice& v, const XmSample& s, float* out, int32_t frames, uint64_t position, uint64_t delta,
                    const SettledGains& gains)
{
    if (v.rampRemaining == 0) {
        position = MixSettled(out, frames, s.data, position, delta, gains.left, gains.right);
        if (frames & 1) {
            float oddLeft = gains.oddLeft, oddRight = gains.oddRight;
            position = MixRamped(out + 2 * (frames - 1), 1, s.data, position, delta, oddLeft, oddRight, 0.0f, 0.0f);
        }
        return position;
    }
    float gainLeft = float(v.appliedLeft) / AppliedScale / GainScale;
    float gainRight = float(v.appliedRight) / AppliedScale / GainScale;
    position = MixRamped(out, frames, s.data, position, delta, gainLeft, gainRight, v.rampIncLeft, v.rampIncRight);
    v.appliedLeft = int32_t(lrintf(gainLeft * GainScale * AppliedScale));
    v.appliedRight = int32_t(lrintf(gainRight * GainScale * AppliedScale));
    v.rampRemaining -= frames;
    if (v.rampRemaining == 0) {
        v.rampIncLeft = 0.0f;
        v.rampIncRight = 0.0f;
        v.appliedLeft = v.gainLeft * 256;
        v.appliedRight = v.gainRight * 256;
    }
    return position;
}

// Mixes the voice into frames float pairs at out, segment by segment: a segment ends at the
// next loop point, at the end of the gain ramp, or at the end of the call.
void MixVoiceInto(MixVoice& v, float* out, int32_t frames)
{
    // The sequencer changes the step and the gains only between calls, so a voice found
    // settled stays settled (and its ramp needs no new set-up) for the rest of the call.
    const uint64_t step = Step(v);
    bool settled = false;
    SettledGains gains{};
    int32_t remaining = frames;
    while (remaining > 0) {
        const XmSample& s = *v.sample;
        if (!Playable(v, s)) {
            StopVoice(v);
            return;
        }
        const bool forward = v.playDirection == PlayForward;
        uint64_t position = Position(v);
        const int64_t toLoopPoint = FramesToNextLoopPoint(s, position, forward, step);
        bool reachesLoopPoint = toLoopPoint >= 0 && toLoopPoint <= remaining;
        int32_t segment = reachesLoopPoint ? int32_t(toLoopPoint) : remaining;

        if (!settled) {
            SetUpRamp(v);
            settled = v.rampRemaining == 0;
            if (settled)
                gains = GainsOf(v);
        }
        const bool cutByRamp = v.rampRemaining != 0 && uint32_t(segment) > uint32_t(v.rampRemaining);
        if (cutByRamp) {
            segment = v.rampRemaining;
            reachesLoopPoint = false;
        }

        const uint64_t delta = forward ? step : 0 - step;
        if (v.rampRemaining == 0 && Silent(v)) {
            if (reachesLoopPoint && SkipSilentFrames(v, s, position, remaining, step))
                return;
            position += uint64_t(segment) * delta;  // all the steps at once, wrapping as they would
        } else {
            position = MixSegment(v, s, out, segment, position, delta, gains);
        }
        out += 2 * segment;
        remaining -= segment;

        if (reachesLoopPoint && !WrapAtLoopPoint(v, s, position)) {
            StopVoice(v);
            return;
        }
        StorePosition(v, position);
        if (!reachesLoopPoint && !cutByRamp)
            return;  // the call's frames are all mixed
    }
}

}  // namespace

void MixVoices(float* dest, int32_t frames)
{
    if (frames <= 0 || !dest)
        return;
    for (int i = 0; i < MixedVoiceCount; ++i)
        if (mixVoices[i].sample)
            MixVoiceInto(mixVoices[i], dest, frames);
}

#if defined(QUILL_MIXER_AVX2)
namespace {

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

}  // namespace
#endif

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

void ApplyBpm(XmModule* module, int bpm)
{
    if (!module)
        return;
    if (bpm < 1)
        bpm = 1;
    module->bpm = bpm;
    // The two factors are single-precision constants; the arithmetic is double.
    const double samples = 1000.0 / (bpm * double(0.4f)) * outputRate * double(0.001f);
    module->samplesPerTick = std::max(int32_t(samples), 1);
}

void FillBlock()
{
    XmModule* module = currentModule;
    if (!module || !mixBuffer || !pcmRing || blockSamples <= 0)
        return;
    float* mix = mixBuffer + size_t(2) * size_t(fillIndex) * size_t(blockSamples);
    memset(mix, 0, sizeof(float) * 2 * size_t(blockSamples));

    int32_t tickLeft = module->tickSamplesLeft;
    for (int32_t done = 0; done < blockSamples;) {
        if (tickLeft <= 0) {
            if (module->tickHandler)
                module->tickHandler(module);
            tickLeft = std::max(module->samplesPerTick, 1);
        }
        const int32_t n = std::min(tickLeft, blockSamples - done);
        MixVoices(mix + 2 * done, n);
        tickLeft -= n;
        done += n;
    }
    module->tickSamplesLeft = tickLeft;

    ClipToPcm16(pcmRing + size_t(2) * size_t(fillIndex) * size_t(blockSamples), mix, blockSamples);
    if (++fillIndex >= blockCount)
        fillIndex = 0;
}
