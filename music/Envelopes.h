// Volume and panning envelopes, and the fade-out after key-off.
#pragma once
#include <cstdint>
#include "music/Channel.h"

// An instrument envelope as the replay reads it: the point count kept within the points a
// file can store, and sustain and loop indices that lie beyond the points switched off.
struct XmEnvelopeShape {
    const XmEnvelopePoint* points;
    int32_t pointCount;
    int32_t sustainPoint;  // -1: no sustain
    int32_t loopStart;     // -1 (both): no loop
    int32_t loopEnd;
    bool on;
};

// One envelope's playing position inside a channel (the volEnv* or panEnv* fields).
struct XmEnvelopeCursor {
    int32_t& tick;
    int32_t& point;
    int32_t& fixed;
    int32_t& value;
    int32_t& step;
    uint8_t& done;
};

XmEnvelopeShape VolumeEnvelopeShape(const XmInstrument* instrument);
XmEnvelopeShape PanningEnvelopeShape(const XmInstrument* instrument);
XmEnvelopeCursor VolumeEnvelopeCursor(XmChannel* channel);
XmEnvelopeCursor PanningEnvelopeCursor(XmChannel* channel);

// A point's x and y; y is held to 0..64 so that its 16.16 form cannot overflow.
int32_t EnvelopeX(const XmEnvelopeShape& shape, int32_t point);
int32_t EnvelopeY(const XmEnvelopeShape& shape, int32_t point);

// Slope of the segment from point to point + 1 in 16.16 per tick; 0 for a zero-width segment.
int32_t EnvelopeSlope(const XmEnvelopeShape& shape, int32_t point);

// Adds to a 16.16 envelope value without overflowing.
int32_t AddEnvelopeFixed(int64_t fixed, int64_t delta);

// One tick of one envelope; sets updateBit in the channel's updateFlags.
void StepEnvelope(XmChannel* channel, XmEnvelopeCursor envelope, const XmEnvelopeShape& shape, uint8_t updateBit);

// Both envelopes of the channel's instrument, each while it is on and not finished.
void StepEnvelopes(XmChannel* channel, const XmInstrument* instrument);

// After key-off: lowers fadeoutVolume by the instrument's fade-out, down to 0.
void StepFadeout(XmChannel* channel, const XmInstrument* instrument);
