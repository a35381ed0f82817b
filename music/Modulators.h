// Pitch and volume modulators: vibrato, tremolo, auto-vibrato, tone portamento, tremor.
#pragma once
#include "music/Channel.h"

// Waveform amplitude 0..255 at phase -32..31 (one cycle is 64 phases) for the waveform
// bits of waveControl: 0 sine, 1 ramp, 2 square; 3 is a square for vibrato, a sine for tremolo.
int32_t ModulatorAmplitude(int32_t phase, int32_t waveform);

// Period offset from the vibrato phase; the phase is not advanced.
void ApplyVibrato(XmChannel* channel);
// Moves the vibrato phase on by its speed.
void AdvanceVibrato(XmChannel* channel);
// Volume offset from the tremolo phase, kept so that volume plus offset stays in 0..64;
// advances the phase.
void ApplyTremolo(XmChannel* channel);
// Adds the instrument's auto-vibrato to periodDelta and advances it; runs on every tick.
void ApplyAutoVibrato(XmChannel* channel, const XmInstrument* instrument);
// Moves period toward portaTarget by 4 x portaSpeed, stopping on the target.
void StepTonePortamento(XmChannel* channel);
// Silences the tick while the tremor counter is past its on-ticks.
void StepTremor(XmChannel* channel);
