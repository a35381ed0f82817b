#include "tools/songgen/Instruments.h"

#include <cmath>
#include <string>
#include <utility>

#include "music/Module.h"
#include "tools/common/Random.h"
#include "tools/songgen/Synth.h"
#include "music/XmFile.h"

namespace {

constexpr uint8_t Centre = 128;

// A drum is designed at the rate that cell note C-4 plays it: 8363 Hz raised by its
// relative note, so the brighter drums keep their highs.
double DrumRate(int relativeNote)
{
    return MiddleCRate * SemitoneRatio(relativeNote);
}

XmwInstrument OneSample(std::string name, XmwSample sample)
{
    XmwInstrument ins;
    ins.name = name;
    sample.name = std::move(name);
    ins.samples.push_back(std::move(sample));
    return ins;
}

XmwSample Drum(const std::vector<double>& signal, int relativeNote, uint8_t volume, uint8_t panning)
{
    XmwSample s;
    s.pcm = ToPcm8(signal);
    s.relativeNote = int8_t(relativeNote);
    s.volume = volume;
    s.panning = panning;
    return s;
}

// A looped single cycle, tuned so that C-4 sounds MiddleCHz: the relative note and
// finetune (1/128 semitone) make up for the cycle length. The logarithm only picks these
// two integers, far from any rounding edge, so it cannot change the song between builds.
XmwSample Cycle(const std::vector<double>& cycle, uint8_t volume, uint8_t panning)
{
    const double semitones = 12.0 * std::log2(MiddleCHz * double(cycle.size()) / MiddleCRate);
    const long relative = std::lround(semitones);
    XmwSample s;
    s.pcm = ToPcm8(cycle);
    s.loopType = XmSampleForwardLoop;
    s.loopStart = 0;
    s.loopLength = uint32_t(cycle.size());
    s.relativeNote = int8_t(relative);
    s.finetune = int8_t(std::lround((semitones - double(relative)) * 128.0));
    s.volume = volume;
    s.panning = panning;
    return s;
}

// A sine falling from 170 Hz to 48 Hz within 45 ms, driven into soft saturation for a
// fuller body, over a short click of noise.
XmwInstrument MakeKick()
{
    constexpr int relativeNote = 0;
    constexpr int length = 960;
    constexpr double drive = 2.0;
    const double rate = DrumRate(relativeNote);
    CRandom noise(0x4b1c);
    std::vector<double> signal;
    double phase = 0.0;
    for (int i = 0; i < length; ++i) {
        const double t = i / rate;
        const double hz = 48.0 + 122.0 * Decay(t, 0.045, 3);
        phase += hz / rate;
        const double body = SoftClip(drive * SineTurns(phase)) * Decay(i, length, 2);
        const double click = 0.2 * noise.Signed() * Decay(t, 0.004, 2);
        signal.push_back(body + click);
    }
    Normalise(signal);
    return OneSample("kick", Drum(signal, relativeNote, 50, Centre));
}

// A short 185 Hz body under a burst of noise that rings a little longer.
XmwInstrument MakeSnare()
{
    constexpr int relativeNote = 5;
    constexpr int length = 1000;
    const double rate = DrumRate(relativeNote);
    CRandom noise(0x5a4e);
    std::vector<double> signal;
    double phase = 0.0;
    for (int i = 0; i < length; ++i) {
        const double t = i / rate;
        phase += (160.0 + 40.0 * Decay(t, 0.03, 2)) / rate;
        const double body = 0.7 * SineTurns(phase) * Decay(t, 0.045, 2);
        const double rattle = 0.8 * noise.Signed() * Decay(i, length, 2);
        signal.push_back(body + rattle);
    }
    Normalise(signal);
    return OneSample("snare", Drum(signal, relativeNote, 64, Centre));
}

// High-passed noise (the difference of successive values) with a fast decay.
XmwInstrument MakeHat()
{
    constexpr int relativeNote = 19;
    constexpr int length = 640;
    CRandom noise(0x4a7);
    std::vector<double> signal;
    double previous = 0.0;
    for (int i = 0; i < length; ++i) {
        const double white = noise.Signed();
        signal.push_back((white - previous) * Decay(i, length, 3));
        previous = white;
    }
    Normalise(signal);
    return OneSample("hat", Drum(signal, relativeNote, 36, 112));
}

// A warm saw with a plucked attack that settles to a sustain.
XmwInstrument MakeBass()
{
    XmwInstrument ins = OneSample("bass", Cycle(SawCycle(64, 20), 64, Centre));
    ins.volume.points = {{0, 64}, {3, 58}, {12, 52}};
    ins.volume.sustain = 2;
    ins.volume.flags = EnvelopeOn | EnvelopeSustain;
    ins.fadeout = 0x0800;
    return ins;
}

// A 25% pulse with a soft attack and a delayed vibrato that sweeps in over 40 ticks.
XmwInstrument MakeLead()
{
    XmwInstrument ins = OneSample("lead", Cycle(PulseCycle(32, 14, 0.25), 64, 152));
    ins.volume.points = {{0, 40}, {2, 64}, {8, 58}, {32, 52}};
    ins.volume.sustain = 3;
    ins.volume.flags = EnvelopeOn | EnvelopeSustain;
    ins.fadeout = 0x0600;
    ins.vibratoType = 0;  // sine
    ins.vibratoSweep = 40;
    ins.vibratoDepth = 4;
    ins.vibratoRate = 22;
    return ins;
}

// A 25% pulse for the arpeggio chords; each stab decays to a sustain and sweeps
// from left to right before it settles in the middle.
XmwInstrument MakeArp()
{
    XmwInstrument ins = OneSample("arp", Cycle(PulseCycle(32, 14, 0.25), 52, 104));
    ins.volume.points = {{0, 64}, {4, 50}, {16, 42}};
    ins.volume.sustain = 2;
    ins.volume.flags = EnvelopeOn | EnvelopeSustain;
    ins.panning.points = {{0, 20}, {16, 44}, {40, 32}};
    ins.panning.flags = EnvelopeOn;
    ins.fadeout = 0x0400;
    return ins;
}

}  // namespace

std::vector<XmwInstrument> MakeInstruments()
{
    return {MakeKick(), MakeSnare(), MakeHat(), MakeBass(), MakeLead(), MakeArp()};
}
