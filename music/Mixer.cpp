#include "music/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

MixVoice mixVoices[VoiceCount];

int32_t rampSamples = 0;
float rampReciprocal = 0.0f;

int16_t* pcmRing = nullptr;
float* mixBuffer = nullptr;
int32_t blockSamples = 0;
int32_t blockCount = 0;
int32_t fillIndex = 0;
XmModule* currentModule = nullptr;

namespace {

// Positions and steps are unsigned 32.32 fixed point; one unit is 2^-32 sample.
constexpr int FractionBits = 32;
constexpr int32_t PlayForward = 1;
constexpr int32_t PlayBackward = 2;
constexpr float GainScale = 255.0f;     // gains run 0..255
constexpr float AppliedScale = 256.0f;  // applied gains are 8.8 fixed point
constexpr float InterpolationScale = 1.0f / 2147483648.0f;  // (fraction >> 1) to 0..1
constexpr float Pcm16Min = -32768.0f;
constexpr float Pcm16Max = 32767.0f;

uint64_t Position(const MixVoice& v) {
    return uint64_t(uint32_t(v.samplePos)) << FractionBits | v.samplePosFrac;
}

void StorePosition(MixVoice& v, uint64_t position) {
    v.samplePos = int32_t(uint32_t(position >> FractionBits));
    v.samplePosFrac = uint32_t(position);
}

// A negative whole step cannot come from the sequencer; it is read as the largest step,
// which keeps every position sum inside 64 bits.
uint64_t Step(const MixVoice& v) {
    const uint32_t whole = v.stepWhole < 0 ? uint32_t(INT32_MAX) : uint32_t(v.stepWhole);
    return uint64_t(whole) << FractionBits | v.stepFrac;
}

void StopVoice(MixVoice& v) {
    v.sample = nullptr;
    v.samplePos = 0;
    v.samplePosFrac = 0;
}

// Linear interpolation between the sample at the position and its successor.
inline float Interpolate(const int16_t* data, uint64_t position) {
    const int16_t* p = data + (position >> FractionBits);
    const float w = float(uint32_t(position) >> 1) * InterpolationScale;
    const float s0 = p[0];
    return s0 + w * float(p[1] - p[0]);
}

// Frames with gains that move by the increments every frame (a running ramp, or the odd
// last frame of a settled voice with zero increments).
uint64_t MixRamped(float* out, int32_t frames, const int16_t* data, uint64_t position, uint64_t delta,
                   float& gainLeft, float& gainRight, float incLeft, float incRight) {
    for (int32_t i = 0; i < frames; ++i) {
        const float s = Interpolate(data, position);
        out[2 * i] += s * gainLeft;
        out[2 * i + 1] += s * gainRight;
        gainLeft += incLeft;
        gainRight += incRight;
        position += delta;
    }
    return position;
}

// Frames with constant gains, two per iteration.
uint64_t MixSettled(float* out, int32_t frames, const int16_t* data, uint64_t position, uint64_t delta,
                    float gainLeft, float gainRight) {
    int32_t i = 0;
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
int64_t FramesToLoopPoint(uint64_t distance, uint64_t step) {
    if (distance == 0) return 0;
    if (step == 0) return -1;
    const uint64_t n = distance / step + (distance % step != 0);
    return n > uint64_t(INT32_MAX) ? -1 : int64_t(n);
}

// Sets up a new ramp from the applied gains unless the running one still aims at the
// current targets.
void SetUpRamp(MixVoice& v) {
    if (v.rampRemaining != 0 && v.gainLeft == v.rampGoalLeft && v.gainRight == v.rampGoalRight) return;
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
bool WrapAtLoopPoint(MixVoice& v, const XmSample& s, uint64_t& position) {
    const uint64_t start = uint64_t(s.loopStart) << FractionBits;
    const uint64_t length = uint64_t(s.loopLength) << FractionBits;
    const uint64_t end = start + length;
    if (s.loopKind == LoopForward) {
        position = start + (position - start) % length;  // as many loop lengths as needed
        return true;
    }
    if (s.loopKind != LoopPingPong) return false;

    // Reflections at the two ends: p -> 2E - p - 2^-32 and p -> 2S - p - 2^-32. Two of
    // them in a row move the position by two loop lengths, so the overshoot is first
    // reduced modulo that; at most two reflections remain.
    const uint64_t period = 2 * length;
    if (v.playDirection == PlayForward) {
        const uint64_t over = (position - end) % period;
        position = end - 1 - over;
        v.playDirection = PlayBackward;
        if (position < start) {
            position = 2 * start - 1 - position;
            v.playDirection = PlayForward;
        }
    } else {
        const uint64_t under = (start - position - 1) % period + 1;  // 1..period
        position = start + under - 1;
        v.playDirection = PlayForward;
        if (position >= end) {
            position = 2 * end - 1 - position;
            v.playDirection = PlayBackward;
        }
    }
    return true;
}

void MixVoiceInto(MixVoice& v, float* out, int32_t frames) {
    int32_t remaining = frames;
    while (remaining > 0) {
        const XmSample& s = *v.sample;
        const bool forward = v.playDirection == PlayForward;
        // Positions outside the sample (which the sequencer never sets) end the voice
        // rather than read outside its data.
        if (!s.data || v.samplePos < 0 || (!forward && uint32_t(v.samplePos) >= s.length) ||
            ((s.loopKind == LoopForward || s.loopKind == LoopPingPong) && s.loopLength == 0)) {
            StopVoice(v);
            return;
        }
        uint64_t position = Position(v);
        const uint64_t step = Step(v);

        // 1-2: the segment, up to the loop point or over all remaining frames. Going
        // forward the loop point is the loop end (the sample's end once the position is
        // past the loop end); going backward it is the first position below the loop start.
        uint64_t distance;
        if (forward) {
            uint64_t endSample = std::min<uint64_t>(uint64_t(s.loopStart) + s.loopLength, s.length);
            if (position > endSample << FractionBits) endSample = s.length;
            const uint64_t end = endSample << FractionBits;
            distance = position < end ? end - position : 0;
        } else {
            const uint64_t start = uint64_t(s.loopStart) << FractionBits;
            distance = position >= start ? position - start + 1 : 0;
        }
        const int64_t toLoopPoint = FramesToLoopPoint(distance, step);
        bool reachesLoopPoint = toLoopPoint >= 0 && toLoopPoint <= remaining;
        int32_t segment = reachesLoopPoint ? int32_t(toLoopPoint) : remaining;

        // 3: the gain ramp, which may cut the segment short.
        SetUpRamp(v);
        bool cutByRamp = false;
        if (v.rampRemaining != 0 && uint32_t(segment) > uint32_t(v.rampRemaining)) {
            segment = v.rampRemaining;
            cutByRamp = true;
            reachesLoopPoint = false;
        }

        // 4-5: mix the segment.
        const uint64_t delta = forward ? step : 0 - step;
        if (v.rampRemaining != 0) {
            float gainLeft = float(v.appliedLeft) / AppliedScale / GainScale;
            float gainRight = float(v.appliedRight) / AppliedScale / GainScale;
            position = MixRamped(out, segment, s.data, position, delta, gainLeft, gainRight, v.rampIncLeft,
                                 v.rampIncRight);
            v.appliedLeft = int32_t(lrintf(gainLeft * GainScale * AppliedScale));
            v.appliedRight = int32_t(lrintf(gainRight * GainScale * AppliedScale));
            v.rampRemaining -= segment;
            if (v.rampRemaining == 0) {
                v.rampIncLeft = 0.0f;
                v.rampIncRight = 0.0f;
                v.appliedLeft = v.gainLeft * 256;
                v.appliedRight = v.gainRight * 256;
            }
        } else {
            position = MixSettled(out, segment, s.data, position, delta, float(v.gainLeft) / GainScale,
                                  float(v.gainRight) / GainScale);
            if (segment & 1) {
                float gainLeft = float(v.appliedLeft) / AppliedScale / GainScale;
                float gainRight = float(v.appliedRight) / AppliedScale / GainScale;
                position = MixRamped(out + 2 * (segment - 1), 1, s.data, position, delta, gainLeft, gainRight,
                                     0.0f, 0.0f);
            }
        }
        out += 2 * segment;
        remaining -= segment;

        // 6-7: the loop point, or the end of this call.
        if (reachesLoopPoint && !cutByRamp) {
            if (!WrapAtLoopPoint(v, s, position)) {
                StopVoice(v);
                return;
            }
        } else if (!cutByRamp) {
            StorePosition(v, position);
            return;
        }
        StorePosition(v, position);
    }
}

}  // namespace

void MixVoices(float* dest, int32_t frames) {
    if (frames <= 0 || !dest) return;
    for (int i = 0; i < MixedVoiceCount; ++i)
        if (mixVoices[i].sample) MixVoiceInto(mixVoices[i], dest, frames);
}

void ClipToPcm16(int16_t* out, const float* in, int32_t frames) {
    if (frames <= 0 || !out || !in) return;
    for (int32_t i = 0; i < 2 * frames; ++i) {
        float x = in[i];
        if (!(x >= Pcm16Min)) x = Pcm16Min;  // also catches NaN
        if (x > Pcm16Max) x = Pcm16Max;
#if defined(__SSE__)
        out[i] = int16_t(_mm_cvtss_si32(_mm_set_ss(x)));  // rounds to nearest, ties to even
#else
        out[i] = int16_t(lrintf(x));
#endif
    }
}

void ApplyBpm(XmModule* module, int bpm) {
    if (!module) return;
    if (bpm < 1) bpm = 1;
    module->bpm = bpm;
    // The two factors are single-precision constants; the arithmetic is double.
    const double samples = 1000.0 / (bpm * double(0.4f)) * outputRate * double(0.001f);
    module->samplesPerTick = std::max(int32_t(samples), 1);
}

void FillBlock() {
    XmModule* module = currentModule;
    if (!module || !mixBuffer || !pcmRing || blockSamples <= 0) return;
    float* mix = mixBuffer + size_t(2) * size_t(fillIndex) * size_t(blockSamples);
    memset(mix, 0, sizeof(float) * 2 * size_t(blockSamples));

    int32_t tickLeft = module->tickSamplesLeft;
    for (int32_t done = 0; done < blockSamples;) {
        if (tickLeft <= 0) {
            if (module->tickHandler) module->tickHandler(module);
            tickLeft = std::max(module->samplesPerTick, 1);
        }
        const int32_t n = std::min(tickLeft, blockSamples - done);
        MixVoices(mix + 2 * done, n);
        tickLeft -= n;
        done += n;
    }
    module->tickSamplesLeft = tickLeft;

    ClipToPcm16(pcmRing + size_t(2) * size_t(fillIndex) * size_t(blockSamples), mix, blockSamples);
    if (++fillIndex >= blockCount) fillIndex = 0;
}
