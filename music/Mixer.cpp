#include "music/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "music/LoopTable.h"
#include "music/MixKernels.h"

MixVoice mixVoices[VoiceCount];
bool mixerUsesLoopTables = true;

void ResetVoices()
{
    memset(static_cast<void*>(mixVoices), 0, sizeof mixVoices);
    for (int i = 0; i < VoiceCount; ++i) {
        mixVoices[i].index = i;
        mixVoices[i].stepWhole = 1;
    }
}

namespace {

constexpr float GainScale = 255.0f;  // gains run 0..255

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
    v.rampRemaining = (dLeft || dRight) ? rampFrames : 0;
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
    return {float(v.gainLeft) / GainScale, float(v.gainRight) / GainScale, GainOfApplied(v.appliedLeft),
            GainOfApplied(v.appliedRight)};
}

// A position the sequencer never sets (outside the sample) or a loop of no length ends the
// voice rather than read outside its data.
bool Playable(const MixVoice& v, const XmSample& s)
{
    const bool forward = v.playDirection == PlayForward;
    return s.data && v.samplePos >= 0 && (forward || uint32_t(v.samplePos) < s.length)
           && !((s.loopKind == LoopForward || s.loopKind == LoopPingPong) && s.loopLength == 0);
}

// How far the position is from the voice's next loop point. Going forward the loop point is the
// loop end (the sample's end once the position is past the loop end); going backward it is the
// first position below the loop start.
uint64_t DistanceToNextLoopPoint(const XmSample& s, uint64_t position, bool forward)
{
    if (forward) {
        uint64_t endSample = std::min<uint64_t>(uint64_t(s.loopStart) + s.loopLength, s.length);
        if (position > endSample << FractionBits)
            endSample = s.length;
        const uint64_t end = endSample << FractionBits;
        return position < end ? end - position : 0;
    }
    const uint64_t start = uint64_t(s.loopStart) << FractionBits;
    return position >= start ? position - start + 1 : 0;
}

// Frames until the voice reaches its next loop point, or -1 when that lies beyond 2^31 frames.
int64_t FramesToNextLoopPoint(const XmSample& s, uint64_t position, bool forward, uint64_t step)
{
    return FramesToLoopPoint(DistanceToNextLoopPoint(s, position, forward), step);
}

// Steps a silent voice over all of the call's frames: straight on when they do not reach its
// next loop point (a product tells, where FramesToNextLoopPoint divides), else folded onto its
// loop by SkipSilentFrames. False when that declines; the caller then goes loop point by loop
// point.
bool StepSilentVoice(MixVoice& v, const XmSample& s, uint64_t position, int32_t frames, uint64_t step)
{
    const bool forward = v.playDirection == PlayForward;
    const uint64_t distance = DistanceToNextLoopPoint(s, position, forward);
    uint64_t travel = 0;
    const bool reaches = distance == 0 || __builtin_mul_overflow(uint64_t(frames), step, &travel) || travel >= distance;
    if (reaches)
        return SkipSilentFrames(v, s, position, frames, step);
    StorePosition(v, forward ? position + travel : position - travel);
    return true;
}

// The walk round a voice's loop, and the phase of position on it.
LoopWalk WalkOf(const XmSample& s)
{
    const uint64_t length = uint64_t(s.loopLength) << FractionBits;
    return {uint64_t(s.loopStart) << FractionBits, length, s.loopKind == LoopPingPong ? 2 * length : length};
}

uint64_t PhaseOf(const MixVoice& v, const LoopWalk& walk, uint64_t position)
{
    const uint64_t offset = position - walk.start;
    return v.playDirection == PlayForward ? offset : walk.period - 1 - offset;
}

// Whether a settled voice's odd last frame of a segment gets the same gains as the others (no
// fraction of a cut ramp is left in its applied gains), so that where its segments end does
// not change what it adds.
bool SameGainsForOddFrame(const SettledGains& gains)
{
    return gains.left == gains.oddLeft && gains.right == gains.oddRight;
}

// Mixes frames of a sounding voice from position, reading the source (the sample data, or the
// loop's table): along its gain ramp (advancing the ramp, rounding the applied gains at the
// segment's end and settling them at the ramp's end; on a table, roundEvery is the loop's length
// and the gains are also rounded at each loop point on the way, where the sample data would end
// a segment), or at its settled gains. Returns the position after them.
uint64_t MixSegment(MixVoice& v, MixSource source, float* out, int32_t frames, MixSteps steps,
                    const SettledGains& gains, uint64_t roundEvery = 0)
{
    if (v.rampRemaining == 0) {
        const int32_t pairs = frames & ~1;
        steps.position = mixKernels->mixSettled(out, pairs, steps, source, {gains.left, gains.right});
        if (!(frames & 1))
            return steps.position;
        // One frame: every set gives what the plain set gives.
        return MixKernelsPlain.mixSettled(out + 2 * pairs, 1, steps, source, {gains.oddLeft, gains.oddRight});
    }
    GainRamp ramp{{GainOfApplied(v.appliedLeft), GainOfApplied(v.appliedRight)}, {v.rampIncLeft, v.rampIncRight}};
    const uint64_t position = mixKernels->mixRamped(out, frames, steps, source, ramp, roundEvery);
    v.appliedLeft = AppliedGainOf(ramp.gains.left);
    v.appliedRight = AppliedGainOf(ramp.gains.right);
    v.rampRemaining -= frames;
    if (v.rampRemaining == 0) {
        v.rampIncLeft = 0.0f;
        v.rampIncRight = 0.0f;
        v.appliedLeft = v.gainLeft * 256;
        v.appliedRight = v.gainRight * 256;
    }
    return position;
}

// Whether the voice's gains let it be mixed along a table: its ramp runs, or it is settled, not
// silent, with the same gains for an odd last frame.
bool GainsSuitTable(const MixVoice& v, const SettledGains& gains)
{
    return v.rampRemaining != 0 || (!Silent(v) && SameGainsForOddFrame(gains));
}

// Whether the voice can be mixed along its loop's table from here (MixOnLoopTable): its gains
// suit it, its loop has a table, it plays inside the loop going forward or inside a ping-pong
// loop, and it moves, taking eight frames or more to cross the table.
bool OnLoopTable(const MixVoice& v, const XmSample& s, uint64_t position, uint64_t step, const SettledGains& gains)
{
    if (!mixerUsesLoopTables || s.loopTableLength == 0 || !GainsSuitTable(v, gains))
        return false;
    const bool forward = v.playDirection == PlayForward;
    if (!(s.loopKind == LoopPingPong || (s.loopKind == LoopForward && forward)))
        return false;
    const uint64_t start = uint64_t(s.loopStart) << FractionBits;
    return position >= start && position - start < uint64_t(s.loopLength) << FractionBits && step != 0
           && step <= (uint64_t(s.loopTableLength) << FractionBits) / 8;
}

// Mixes a voice that OnLoopTable accepts along its loop's table from the phase of its position,
// for as long as OnLoopTable goes on accepting it (a ramp down to silence ends the table's part)
// or until the frames are mixed. It runs straight to the table's end (or the ramp's), then goes
// back by the table's length (whole walks). A ramp's gains are rounded at each loop point (every
// loop length of phase) on the way, by the kernel, and at the run's end: where mixing the sample
// data segment by segment rounds them, so that both give the same gains. Stores the position
// and the direction; returns the frames mixed.
int32_t MixOnLoopTable(MixVoice& v, const XmSample& s, float* out, int32_t frames, uint64_t position, uint64_t step,
                       SettledGains& gains)
{
    const MixSource table{s.loopSamples, s.loopPairs};
    const LoopWalk walk = WalkOf(s);
    const uint64_t tableEnd = uint64_t(s.loopTableLength) << FractionBits;
    uint64_t phase = PhaseOf(v, walk, position);
    int32_t done = 0;
    while (done < frames && GainsSuitTable(v, gains)) {
        const bool ramping = v.rampRemaining != 0;
        int32_t n = int32_t(std::min<uint64_t>(uint64_t(frames - done), (tableEnd - phase + step - 1) / step));
        if (ramping)
            n = std::min(n, v.rampRemaining);
        phase = MixSegment(v, table, out + 2 * done, n, {phase, step}, gains, ramping ? walk.length : 0);
        done += n;
        if (phase >= tableEnd)
            phase -= tableEnd;
        if (ramping && v.rampRemaining == 0)
            gains = GainsOf(v);
    }
    phase %= walk.period;
    StorePosition(v, PositionOnLoop(walk, phase));
    const bool forward = phase < walk.length;
    if (forward != (v.playDirection == PlayForward))
        v.playDirection = forward ? PlayForward : PlayBackward;
    return done;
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
        uint64_t position = Position(v);
        if (!settled) {
            SetUpRamp(v);
            settled = v.rampRemaining == 0;
            if (settled && Silent(v) && StepSilentVoice(v, s, position, remaining, step))
                return;
            if (settled)
                gains = GainsOf(v);
        }
        if (OnLoopTable(v, s, position, step, gains)) {
            const int32_t done = MixOnLoopTable(v, s, out, remaining, position, step, gains);
            out += 2 * done;
            remaining -= done;
            continue;  // a voice the table no longer takes goes on the plain way
        }

        const bool forward = v.playDirection == PlayForward;
        const int64_t toLoopPoint = FramesToNextLoopPoint(s, position, forward, step);
        bool reachesLoopPoint = toLoopPoint >= 0 && toLoopPoint <= remaining;
        int32_t segment = reachesLoopPoint ? int32_t(toLoopPoint) : remaining;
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
            position = MixSegment(v, {s.data, nullptr}, out, segment, {position, delta}, gains);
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
    if (!module || !mixBuffer || !pcmRing || blockFrames <= 0)
        return;
    float* mix = mixBuffer + size_t(2) * size_t(fillIndex) * size_t(blockFrames);
    memset(mix, 0, sizeof(float) * 2 * size_t(blockFrames));

    int32_t tickLeft = module->tickSamplesLeft;
    for (int32_t done = 0; done < blockFrames;) {
        if (tickLeft <= 0) {
            if (module->tickHandler)
                module->tickHandler(module);
            tickLeft = std::max(module->samplesPerTick, 1);
        }
        const int32_t n = std::min(tickLeft, blockFrames - done);
        MixVoices(mix + 2 * done, n);
        tickLeft -= n;
        done += n;
    }
    module->tickSamplesLeft = tickLeft;

    ClipToPcm16(pcmRing + size_t(2) * size_t(fillIndex) * size_t(blockFrames), mix, blockFrames);
    if (++fillIndex >= blockCount)
        fillIndex = 0;
}
