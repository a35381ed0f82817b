// What the generated benchmark songs are made of: a repeatable random source, tones of a
// few harmonics, and looping samples wrapped into instruments.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/common/Random.h"
#include "tools/xmwriter/XmWriter.h"

// XM loop type bits and instrument envelope flags.
constexpr uint8_t ForwardLoop = 1;
constexpr uint8_t PingPongLoop = 2;
constexpr uint8_t EnvelopeOn = 1, EnvelopeSustain = 2;

// Two overtones added to a sine, each at 1 / its harmonic number of the sine's amplitude,
// times brightness.
struct Overtones {
    int first, second;
};

// length 16-bit values: cycles periods of a sine with these overtones, times
// peak / (1 + brightness) so that brighter tones are not much louder.
std::vector<int16_t> HarmonicWave(int length, double cycles, double brightness, Overtones overtones, double peak);

// A sample of these values whose loop runs from loopStart to its end.
XmwSample Looped(std::vector<int16_t> pcm, bool sixteenBit, uint8_t loopType, uint32_t loopStart);

// An instrument of this one sample.
XmwInstrument Instrument(const char* name, XmwSample sample);
