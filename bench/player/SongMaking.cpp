/*
 * Computes the waveforms of the generated songs and wraps them as looping samples and
 * single-sample instruments.
 */
#include "bench/player/SongMaking.h"

#include <cmath>
#include <utility>

namespace {

constexpr double Pi = 3.14159265358979323846;

}  // namespace

std::vector<int16_t> HarmonicWave(int length, double cycles, double brightness, Overtones overtones, double peak)
{
    const double first = overtones.first, second = overtones.second;
    std::vector<int16_t> pcm;
    for (int i = 0; i < length; ++i) {
        const double t = 2.0 * Pi * cycles * i / length;
        const double v = std::sin(t) + brightness * (std::sin(first * t) / first + std::sin(second * t) / second);
        // With overtones 2 and 3 the sum cannot exceed 1 + 5/6 of brightness, so the result stays
        // within peak.
        pcm.push_back(int16_t(std::lround(peak * v / (1.0 + brightness))));
    }
    return pcm;
}

XmwSample Looped(std::vector<int16_t> pcm, bool sixteenBit, uint8_t loopType, uint32_t loopStart)
{
    XmwSample s;
    // Read the size before the move below empties pcm. loopStart must not exceed it, or the
    // unsigned difference wraps.
    s.loopLength = uint32_t(pcm.size()) - loopStart;
    s.pcm = std::move(pcm);
    s.sixteenBit = sixteenBit;
    s.loopType = loopType;
    s.loopStart = loopStart;
    return s;
}

XmwInstrument Instrument(const char* name, XmwSample sample)
{
    XmwInstrument ins;
    ins.name = name;
    ins.samples.push_back(std::move(sample));
    return ins;
}
