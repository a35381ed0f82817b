/*
 * Moves a channel's volume and panning envelopes on by one tick, and lowers its fade-out volume
 * once the key is released. For each envelope StepEnvelopes builds a shape from the instrument and
 * a cursor into the channel, and StepEnvelope makes the same walk for both in 16.16 fixed point.
 * The playing state lives in the channel alone; a shape is rebuilt on each call and points into
 * the instrument. Work done is reported through the channel's updateFlags.
 */
#include "music/Envelopes.h"
#include <algorithm>
#include <climits>

namespace {

// A file stores at most this many points; a larger count in the file is cut to it.
XmEnvelopeShape MakeShape(const XmEnvelopePoint* points, uint8_t count, uint8_t sustain, uint8_t loopStart,
                          uint8_t loopEnd, uint8_t flags)
{
    XmEnvelopeShape shape{};
    shape.points = points;
    shape.pointCount = std::min<int32_t>(count, EnvelopePointsInFile);
    shape.on = (flags & EnvelopeOn) != 0;
    // An index equal to the point count is already out of range: with 5 points, sustain 5 becomes
    // -1, which matches no point in StepEnvelope.
    shape.sustainPoint = (flags & EnvelopeSustain) && sustain < shape.pointCount ? sustain : -1;
    const bool loop = (flags & EnvelopeLoop) && loopStart < shape.pointCount && loopEnd < shape.pointCount;
    shape.loopStart = loop ? loopStart : -1;
    shape.loopEnd = loop ? loopEnd : -1;
    return shape;
}

}  // namespace

XmEnvelopeShape VolumeEnvelopeShape(const XmInstrument* in)
{
    return MakeShape(in->volumeEnvelope, in->volumePointCount, in->volumeSustainPoint, in->volumeLoopStart,
                     in->volumeLoopEnd, in->volumeEnvelopeFlags);
}

XmEnvelopeShape PanningEnvelopeShape(const XmInstrument* in)
{
    return MakeShape(in->panningEnvelope, in->panningPointCount, in->panningSustainPoint, in->panningLoopStart,
                     in->panningLoopEnd, in->panningEnvelopeFlags);
}

// The cursor's members are references, so StepEnvelope, which takes it by value, still writes to
// the channel.
XmEnvelopeCursor VolumeEnvelopeCursor(XmChannel* c)
{
    return {c->volEnvTick, c->volEnvPoint, c->volEnvFixed, c->volEnvValue, c->volEnvStep, c->volEnvDone};
}

XmEnvelopeCursor PanningEnvelopeCursor(XmChannel* c)
{
    return {c->panEnvTick, c->panEnvPoint, c->panEnvFixed, c->panEnvValue, c->panEnvStep, c->panEnvDone};
}

int32_t EnvelopeX(const XmEnvelopeShape& shape, int32_t point)
{
    return shape.points[point].x;
}

int32_t EnvelopeY(const XmEnvelopeShape& shape, int32_t point)
{
    return std::min<int32_t>(shape.points[point].y, EnvelopeTop);
}

int32_t EnvelopeSlope(const XmEnvelopeShape& shape, int32_t point)
{
    // Needs a point after this one. Points (0, 0) and (4, 64) give 64 * 65536 / 4 = 1048576, which
    // is 16 per tick.
    const int32_t width = EnvelopeX(shape, point + 1) - EnvelopeX(shape, point);
    if (width == 0)
        return 0;
    return (EnvelopeY(shape, point + 1) * 65536 - EnvelopeY(shape, point) * 65536) / width;
}

int32_t AddEnvelopeFixed(int64_t fixed, int64_t delta)
{
    return static_cast<int32_t>(std::clamp<int64_t>(fixed + delta, INT32_MIN, INT32_MAX));
}

void StepEnvelope(XmChannel* channel, XmEnvelopeCursor env, const XmEnvelopeShape& shape, uint8_t updateBit)
{
    channel->updateFlags |= updateBit;
    if (env.point < 0 || env.point >= shape.pointCount) {
        env.value = env.fixed >> 16;
        if (env.tick < INT32_MAX)
            env.tick += 1;
        return;
    }
    // Between points. A tick already past the point counts as having reached it, so that a
    // zero-width segment or points out of order move on instead of stalling forever.
    if (env.tick < EnvelopeX(shape, env.point)) {
        env.fixed = AddEnvelopeFixed(env.fixed, env.step);
        env.value = env.fixed >> 16;
        env.tick += 1;
        return;
    }
    // The loop is tested first: a sustain point that is also the loop end loops.
    if (env.point == shape.loopEnd) {
        // The walk goes on from the loop start within this same tick, so its y is output now, not
        // the loop end's.
        env.point = shape.loopStart;
        env.tick = EnvelopeX(shape, env.point);
    }
    // Must come before the slope, as the last point has no segment after it. Once done is set,
    // StepEnvelopes skips this envelope and the value stays.
    if (env.point == shape.pointCount - 1) {
        env.value = EnvelopeY(shape, env.point);
        env.done = 1;
        return;
    }
    if (env.point == shape.sustainPoint && !channel->keyOff) {
        env.value = EnvelopeY(shape, env.point);  // held here until the key is released
        // The tick is left unadvanced, so the first tick after key-off finds this point still
        // reached and starts the next segment from it.
        return;
    }
    env.step = EnvelopeSlope(shape, env.point);
    // Starting again from the point's exact y drops the rounding error of the divided slope. From
    // here env.point names the point being approached.
    env.fixed = EnvelopeY(shape, env.point) * 65536;
    env.point += 1;
    env.value = env.fixed >> 16;
    env.tick += 1;
}

void StepEnvelopes(XmChannel* channel, const XmInstrument* instrument)
{
    const XmEnvelopeShape volume = VolumeEnvelopeShape(instrument);
    if (volume.on && !channel->volEnvDone)
        StepEnvelope(channel, VolumeEnvelopeCursor(channel), volume, UpdateVolume);
    const XmEnvelopeShape panning = PanningEnvelopeShape(instrument);
    if (panning.on && !channel->panEnvDone)
        StepEnvelope(channel, PanningEnvelopeCursor(channel), panning, UpdatePanning);
}

void StepFadeout(XmChannel* channel, const XmInstrument* instrument)
{
    if (!channel->keyOff)
        return;
    channel->fadeoutVolume = std::max(channel->fadeoutVolume - instrument->fadeout, 0);
    channel->updateFlags |= UpdateVolume;
}
