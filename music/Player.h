// The player's process-wide state, shared by the sequencer, the mixer, the output and the
// offline renderer: the output rate, the ring with its sizes, and the module being played.
// ResetPlayer sets it up for a module, AllocateRing gives the ring its memory and
// ReleasePlayer frees it.
#pragma once
#include <cstdint>

#include "music/Module.h"

// Buffer setting; the ring holds twice bufferSettingMs / BlockMs blocks.
constexpr int32_t bufferSettingMs = 1000;
constexpr int32_t BlockMs = 20;

// Output frames per second of the mixer and the device.
extern int32_t outputRate;

// Derived by ResetPlayer from outputRate.
extern int32_t blockSamples;  // frames per block: 20 ms rounded up to a multiple of 4
extern int32_t ringSamples;   // frames in the ring
extern int32_t blockCount;    // blocks in the ring
extern int32_t rampSamples;   // frames per gain ramp
extern float rampReciprocal;  // 1 / rampSamples

// The ring the mixer fills one block at a time.
extern int16_t* pcmRing;         // interleaved left, right: what the device plays
extern float* mixBuffer;         // one float pair per ring frame, 16-byte aligned
extern int32_t fillIndex;        // next block to fill
extern XmModule* currentModule;  // the module being played, null when stopped

// Derives the ring sizes, silences the voices, rewinds the module and its channels and makes
// it current.
void ResetPlayer(XmModule* module);
// Allocates the zeroed ring and mix buffer; false when out of memory.
bool AllocateRing();
// Frees the ring and mix buffer, forgets the module and rewinds fillIndex.
void ReleasePlayer();
