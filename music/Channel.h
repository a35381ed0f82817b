// The sequencer's per-channel replay record.
#pragma once
#include <cstdint>
#include "music/Module.h"

struct MixVoice;

// updateFlags bits, carried into the voice by UpdateVoice at the end of a channel's step.
constexpr uint8_t UpdatePitch = 0x01;
constexpr uint8_t UpdateVolume = 0x02;
constexpr uint8_t UpdatePanning = 0x04;
constexpr uint8_t StartSample = 0x08;
constexpr uint8_t RewindVoice = 0x20;

// Channel volume ceiling for slides and sets (Cxx alone may go above it).
constexpr int32_t MaxVolume = 64;
// Channel panning runs 0..255, full left to full right, with the centre at 128.
constexpr int32_t MaxPanning = 255;
constexpr int32_t PanningCentre = 128;
// Envelope values (volEnvValue, panEnvValue) are 0..64; the panning envelope leaves the
// panning alone at 32.
constexpr int32_t EnvelopeTop = 64;
constexpr int32_t EnvelopeCentre = 32;
// fadeoutVolume of a note that is not fading.
constexpr int32_t FullFadeout = 65536;

struct XmChannel {
    uint8_t note;  // 0-based, indexes noteSampleMap
    uint8_t updateFlags;
    MixVoice* voice;  // voice i or its twin
    int32_t period;
    int32_t volume;
    int32_t panning;
    int32_t volumeDelta;  // this tick only
    int32_t periodDelta;  // this tick only
    int32_t volEnvTick;
    int32_t volEnvPoint;
    int32_t volEnvFixed;
    int32_t volEnvValue;
    int32_t volEnvStep;
    uint8_t volEnvDone;
    int32_t panEnvTick;
    int32_t panEnvPoint;
    int32_t panEnvFixed;
    int32_t panEnvValue;
    int32_t panEnvStep;
    uint8_t panEnvDone;
    int32_t fadeoutVolume;
    int32_t autoVibratoPosition;
    int32_t autoVibratoTicks;
    uint8_t keyOff;
    uint8_t instrument;  // 0-based
    uint8_t realNote;
    int32_t notePeriod;
    uint8_t lastEffect;
    int32_t sampleOffset;
    uint8_t portaDownSpeed;
    uint8_t portaUpSpeed;
    uint8_t extraFinePortaDown;
    uint8_t extraFinePortaUp;
    uint8_t volumeSlide;
    uint8_t panningSlide;
    uint8_t retrigVolumeMode;
    uint8_t retrigInterval;
    int32_t portaTarget;
    uint8_t portaSpeed;
    int8_t vibratoPosition;
    uint8_t vibratoSpeed;
    uint8_t vibratoDepth;
    int8_t tremoloPosition;
    uint8_t tremoloSpeed;
    uint8_t tremoloDepth;
    uint8_t tremorCounter;
    uint8_t tremorOnTicks;
    uint8_t tremorOffTicks;
    int32_t loopStartRow;
    int32_t loopCounter;
    uint8_t waveControl;
    uint8_t fineVolumeSlide;
    uint8_t finePortaUp;
    uint8_t finePortaDown;
};

// One record per song channel; ResetChannels zeroes them and points channel i at voice i on
// the main thread before playback, then the sequencer writes them on the thread that fills
// blocks (the main thread while prefilling, then the playback thread).
extern XmChannel xmChannels[MaxChannels];

// Set once (constant). Stands in for an instrument number at or beyond instrumentCount: no samples, envelopes
// off, no fade-out, no auto-vibrato. With EmptySample it makes such notes silent.
extern const XmInstrument EmptyInstrument;

// Zeroes the first count channels (at most MaxChannels) and points channel i at voice i.
void ResetChannels(int32_t count);

// Reloads the channel's volume and panning from the sample and restarts its envelopes,
// fade-out, key-off, auto-vibrato and tremor (a new instrument number, or a delayed note).
void ResetInstrumentState(XmChannel* channel, const XmSample* sample);

// Volume up or down by amount, kept within 0..64, and the volume update.
void SlideVolumeUp(XmChannel* channel, int32_t amount);
void SlideVolumeDown(XmChannel* channel, int32_t amount);
