// Effect commands: first-tick and later-tick handling, E commands, retrigger, arpeggio, Lxx.
#pragma once
#include <cstdint>
#include "music/Channel.h"

// Effect numbers as the format stores them.
enum XmEffect : uint8_t {
    EffectArpeggio = 0x00,
    EffectPortaUp = 0x01,
    EffectPortaDown = 0x02,
    EffectTonePorta = 0x03,
    EffectVibrato = 0x04,
    EffectTonePortaVolumeSlide = 0x05,
    EffectVibratoVolumeSlide = 0x06,
    EffectTremolo = 0x07,
    EffectSetPanning = 0x08,
    EffectSampleOffset = 0x09,
    EffectVolumeSlide = 0x0A,
    EffectPositionJump = 0x0B,
    EffectSetVolume = 0x0C,
    EffectPatternBreak = 0x0D,
    EffectExtended = 0x0E,
    EffectSpeedTempo = 0x0F,
    EffectSetGlobalVolume = 0x10,
    EffectGlobalVolumeSlide = 0x11,
    EffectKeyOff = 0x14,
    EffectEnvelopePosition = 0x15,
    EffectPanningSlide = 0x19,
    EffectMultiRetrigger = 0x1B,
    EffectTremor = 0x1D,
    EffectExtraFinePorta = 0x21,
};

// E commands: the high nibble of the parameter of effect 0x0E.
enum XmExtendedEffect : uint8_t {
    ExtendedFinePortaUp = 0x1,
    ExtendedFinePortaDown = 0x2,
    ExtendedVibratoWaveform = 0x4,
    ExtendedSetFinetune = 0x5,
    ExtendedPatternLoop = 0x6,
    ExtendedTremoloWaveform = 0x7,
    ExtendedSetPanning = 0x8,
    ExtendedRetrigger = 0x9,
    ExtendedFineVolumeUp = 0xA,
    ExtendedFineVolumeDown = 0xB,
    ExtendedNoteCut = 0xC,
    ExtendedNoteDelay = 0xD,
    ExtendedPatternDelay = 0xE,
};

// One channel on one tick: what the effect handlers work on.
struct XmChannelStep {
    XmModule* module;
    XmChannel* channel;
    const XmCell* cell;
    const XmInstrument* instrument;
    XmSample* sample;  // the tick's sample (EmptySample when there is none)
    // period, volume and panning as the row found them, before its note and instrument
    // (a note delay puts them back); first tick only.
    int32_t rowStartPeriod;
    int32_t rowStartVolume;
    int32_t rowStartPanning;
};

// The effect on the first tick of the row (flow control excepted: the sequencer owns it).
void PlayEffectFirstTick(const XmChannelStep& step);
// The effect on every later tick of the row, at the module's tick.
void PlayEffectLaterTick(const XmChannelStep& step);
