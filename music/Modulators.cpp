/*
 * Turns a channel's modulator settings into pitch and volume changes. The oscillating effects take
 * a wave's value at a stored phase, scale it by depth and leave the result in periodDelta or
 * volumeDelta; tone portamento moves period itself. Every Apply and Step function raises
 * UpdatePitch or UpdateVolume. Vibrato assigns periodDelta while auto-vibrato adds to it, so
 * auto-vibrato must run second or its share is lost.
 */
#include "music/Modulators.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Slightly below pi/64: 255 rather than 256 at the peak of the sine.
constexpr double ModulatorPhaseRadians = 0.049087375;
// Slightly below pi/128, in single precision as the auto-vibrato table is defined.
constexpr float AutoVibratoPhaseRadians = 0.024543688f;
constexpr int32_t PhaseWrap = 64;  // vibrato and tremolo phases run -32..31
constexpr int32_t AutoVibratoWrap = 256;

// Phase plus speed, folded back into -32..31.
int8_t AdvancePhase(int32_t phase, int32_t speed)
{
    phase += speed;
    // One fold is enough for speeds up to 64: phase 30 plus 5 gives 35, stored as -29.
    if (phase > PhaseWrap / 2 - 1)
        phase -= PhaseWrap;
    return static_cast<int8_t>(phase);
}

// Auto-vibrato wave -64..64 at phase 0..255; types above 3 have no wave.
int32_t AutoVibratoWave(int32_t phase, int32_t type)
{
    switch (type) {
    case 0: return static_cast<int32_t>(std::sin(phase * static_cast<double>(AutoVibratoPhaseRadians)) * 64.0);
    case 1: return phase < 128 ? 64 : -64;
    // Falls from 0 to -64 at phase 127, jumps to 64 at 128, then falls again; type 3 rises
    // instead.
    case 2: return (128 - ((phase + 128) % 256)) >> 1;
    case 3: return (128 - ((384 - phase) % 256)) >> 1;
    default: return 0;
    }
}

}  // namespace

int32_t ModulatorAmplitude(int32_t phase, int32_t waveform)
{
    switch (waveform) {
    case 0: return static_cast<int32_t>(std::fabs(std::sin(2 * phase * ModulatorPhaseRadians)) * 256.0);
    case 1:
        // A ramp: 0..248 over the positive half, 255 falling to 7 over the negative half.
        return phase >= 0 ? (phase * 8) & 255 : 255 - ((phase * 8) & 255);
    default: return 255;
    }
}

void ApplyVibrato(XmChannel* c)
{
    const int32_t phase = c->vibratoPosition;
    const int32_t amplitude = ModulatorAmplitude(phase, c->waveControl & 3);
    // Dropping the low two bits keeps the offset a multiple of 4: amplitude 255 at depth 15 gives
    // 119, then 116.
    const int32_t delta = ((amplitude * c->vibratoDepth) >> 5) & ~3;
    c->periodDelta = phase >= 0 ? -delta : delta;
    c->updateFlags |= UpdatePitch;
}

void AdvanceVibrato(XmChannel* c)
{
    c->vibratoPosition = AdvancePhase(c->vibratoPosition, c->vibratoSpeed);
}

void ApplyTremolo(XmChannel* c)
{
    const int32_t phase = c->tremoloPosition;
    int32_t waveform = (c->waveControl >> 4) & 3;
    if (waveform == 3)
        waveform = 0;  // tremolo's fourth waveform is the sine
    int32_t delta = (ModulatorAmplitude(phase, waveform) * c->tremoloDepth) >> 6;
    if (phase >= 0) {
        // Amplitude 255 at depth 15 gives 59; at volume 50 that is cut to 14 here, or to 50 on the
        // negative half.
        if (c->volume + delta > MaxVolume)
            delta = MaxVolume - c->volume;
    } else {
        if (c->volume - delta < 0)
            delta = c->volume;
        delta = -delta;
    }
    c->volumeDelta = delta;
    c->tremoloPosition = AdvancePhase(c->tremoloPosition, c->tremoloSpeed);
    c->updateFlags |= UpdateVolume;
}

void ApplyAutoVibrato(XmChannel* c, const XmInstrument* instrument)
{
    const int32_t sweep = instrument->autoVibratoSweep;
    int32_t depth = instrument->autoVibratoDepth * AutoVibratoWave(c->autoVibratoPosition, instrument->autoVibratoType);
    // Multiplying first keeps the fraction: 960 at tick 1 of sweep 4 gives 240, an offset of 3
    // against the full 15.
    if (sweep != 0)
        depth = c->autoVibratoTicks * depth / sweep;  // grows to full depth over sweep ticks
    c->periodDelta += depth >> 6;
    c->autoVibratoTicks = std::min(c->autoVibratoTicks + 1, sweep);
    int32_t phase = c->autoVibratoPosition + instrument->autoVibratoRate;
    if (phase > AutoVibratoWrap - 1)
        phase -= AutoVibratoWrap;
    c->autoVibratoPosition = phase;
    c->updateFlags |= UpdatePitch;
}

void StepTonePortamento(XmChannel* c)
{
    const int32_t speed = 4 * c->portaSpeed;
    if (c->period < c->portaTarget)
        c->period = std::min(c->period + speed, c->portaTarget);
    else if (c->period > c->portaTarget)
        c->period = std::max(c->period - speed, c->portaTarget);
    c->updateFlags |= UpdatePitch;
}

void StepTremor(XmChannel* c)
{
    // With 2 ticks on and 3 off, counts 0 and 1 leave volumeDelta as it was and 2 to 4 cancel the
    // volume.
    if (c->tremorCounter >= c->tremorOnTicks)
        c->volumeDelta = -c->volume;
    c->tremorCounter += 1;
    if (c->tremorCounter >= c->tremorOnTicks + c->tremorOffTicks)
        c->tremorCounter = 0;
    c->updateFlags |= UpdateVolume;
}
