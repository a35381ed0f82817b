// The loaded song: the records the loader fills and the sequencer and mixer read.
#pragma once
#include <cstdint>

struct XmModule;

// Cell note that releases the key (file value 97).
constexpr uint8_t KeyOffNote = 255;

// Sample loop kinds.
constexpr uint8_t LoopNone = 1;
constexpr uint8_t LoopForward = 2;
constexpr uint8_t LoopPingPong = 4;

// The mixer pairs voice i with voice i + 32, so a song has at most this many channels.
constexpr int MaxChannels = 32;
constexpr int MaxSamplesPerInstrument = 16;
constexpr int NoteCount = 96;
constexpr int EnvelopePointsInFile = 12;
constexpr int EnvelopePointCapacity = 20;
constexpr int OrderTableSize = 256;

struct XmCell {
    uint8_t note;        // 0 none, 1..96 a note, KeyOffNote
    uint8_t instrument;  // 0 none, 1..128
    uint8_t volume;      // volume-column byte
    uint8_t effect;
    uint8_t param;
};
static_assert(sizeof(XmCell) == 5);

struct XmPattern {
    int32_t rowCount;
    XmCell* cells;  // rowCount x channelCount, row by row
};

struct XmEnvelopePoint {
    uint16_t x;
    uint16_t y;
};

// Samples kept after the end of sample data and of a forward loop's table: the mixer reads up
// to 16 bytes from a frame's sample on.
constexpr uint32_t SpareSamples = 8;

struct XmSample {
    int16_t* data;  // length samples followed by SpareSamples zero samples; null when length is 0
    uint32_t length;
    uint32_t loopStart;
    uint32_t loopLength;
    uint8_t volume;
    int8_t finetune;
    int32_t panning;
    uint8_t bitsPerSample;
    uint8_t loopKind;
    int8_t relativeNote;
    // A short loop's table (music/LoopTable.h): a forward loop's samples or a ping-pong loop's
    // pairs; or none. Owned with data.
    int16_t* loopSamples;
    uint64_t* loopPairs;
    uint32_t loopTableLength;
};

struct XmInstrument {
    int32_t sampleCount;
    XmSample* samples[MaxSamplesPerInstrument];
    uint8_t noteSampleMap[NoteCount];
    XmEnvelopePoint volumeEnvelope[EnvelopePointCapacity];
    XmEnvelopePoint panningEnvelope[EnvelopePointCapacity];
    uint8_t volumePointCount;
    uint8_t panningPointCount;
    uint8_t volumeSustainPoint;
    uint8_t volumeLoopStart;
    uint8_t volumeLoopEnd;
    uint8_t panningSustainPoint;
    uint8_t panningLoopStart;
    uint8_t panningLoopEnd;
    uint8_t volumeEnvelopeFlags;  // bit 0 on, bit 1 sustain, bit 2 loop
    uint8_t panningEnvelopeFlags;
    uint8_t autoVibratoType;
    uint8_t autoVibratoSweep;
    uint8_t autoVibratoDepth;
    uint8_t autoVibratoRate;
    uint16_t fadeout;  // twice the file's value
};

constexpr uint8_t EnvelopeOn = 1;
constexpr uint8_t EnvelopeSustain = 2;
constexpr uint8_t EnvelopeLoop = 4;

using XmTickHandler = void (*)(XmModule*);

struct XmModule {
    XmPattern* patterns;
    XmInstrument* instruments;
    int32_t tickSamplesLeft;
    int32_t samplesPerTick;
    int16_t songLength;
    int16_t restartPosition;
    int16_t channelCount;
    int32_t usedPatternCount;
    int32_t patternCount;
    int16_t instrumentCount;
    uint16_t flags;  // bit 0: linear frequency table
    int16_t initialSpeed;
    int16_t initialBpm;
    uint8_t orderTable[OrderTableSize];
    uint8_t initialGlobalVolume;
    // Playback state, reset by StartPlayback.
    int32_t globalVolume;
    uint8_t globalVolumeSlide;
    int32_t tick;
    int32_t speed;
    int32_t bpm;
    int32_t row;
    int32_t orderPosition;
    int32_t patternDelayTicks;
    int32_t nextRow;
    int32_t nextOrder;
    XmTickHandler tickHandler;
};

constexpr uint16_t LinearFrequencies = 1;

// Shared all-zero sample for every empty instrument slot; nothing writes to it.
extern XmSample EmptySample;

// Writes the guard sample after a looped sample's loop end: the sample the mixer's
// interpolation reads next when it plays the loop's last sample (the loop start for a forward
// loop, the last sample again for a ping-pong loop). The loop must lie inside the data.
void WriteGuardSample(XmSample& sample);
