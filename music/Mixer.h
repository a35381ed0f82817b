// The software mixer: the voice table, the block filler and the tempo.
#pragma once
#include <cstdint>
#include "music/Module.h"
#include "music/Player.h"

struct MixVoice {
    int32_t index;         // own slot number in the voice table
    int32_t volume;        // final volume 0..127, as last computed by the sequencer
    int32_t pan;           // final panning 0..255
    uint32_t startOffset;  // position at which the next start of this voice begins
    XmSample* sample;      // null: silent and skipped
    int32_t gainLeft;      // target gains on a 0..255 scale
    int32_t gainRight;
    int32_t samplePos;
    uint32_t samplePosFrac;
    uint32_t stepFrac;
    int32_t stepWhole;
    int32_t playDirection;  // PlayForward, or anything else for backward
    int32_t rampGoalLeft;
    int32_t rampGoalRight;
    int32_t appliedLeft;  // 8.8 fixed point
    int32_t appliedRight;
    float rampIncLeft;
    float rampIncRight;
    int32_t rampRemaining;
};

// playDirection values.
constexpr int32_t PlayForward = 1;
constexpr int32_t PlayBackward = 2;

constexpr int VoiceCount = 256;
constexpr int MixedVoiceCount = 64;
// Channel c plays on voice c or its twin c + 32.
constexpr int TwinVoiceDistance = 32;

// The sequencer writes a voice's sample, gains and step, the mixer its position and ramp;
// both run on the thread that fills blocks (the main thread while prefilling, then the
// playback thread). ResetVoices zeroes them on the main thread before playback.
extern MixVoice mixVoices[VoiceCount];
// Zeroes every voice, then gives voice i its index and a step of 1.0.
void ResetVoices();

// Whether a voice on a short loop is mixed along the loop's table (music/LoopTable.h) in long
// straight runs, rather than segment by segment between loop points in the sample data (the
// plain way). On; tests turn it off on the main thread while nothing plays, to check that
// both ways give the same samples.
extern bool mixerUsesLoopTables;

// Sets the tempo and derives samplesPerTick from it (a tempo below 1 counts as 1).
void ApplyBpm(XmModule* module, int bpm);

// Mixes block fillIndex of the ring, calling the module's tickHandler at every tick
// boundary, and advances fillIndex. The replay clock.
void FillBlock();
// Adds voices 0..63 into frames float pairs at dest.
void MixVoices(float* dest, int32_t frames);
