// The player's process-wide state, shared by the sequencer, the mixer, the output and the
// offline renderer: the output rate, the ring with its sizes, and the module being played.
// This file only defines it: ResetPlayer (PlayerReset.h) sets it up for a module,
// AllocateRing gives the ring its memory and ReleasePlayer frees it.
#pragma once
#include <cstdint>

#include "music/Module.h"

// Buffer setting; the ring holds twice bufferSettingMs / BlockMs blocks.
constexpr int32_t bufferSettingMs = 1000;
constexpr int32_t BlockMs = 20;

// Output frames per second of the device. Offline renders may choose another rate in
// MinOutputRate..MaxOutputRate: enough frames for a block and a gain ramp of a few frames.
constexpr int32_t PlaybackRate = 44100;
constexpr int32_t MinOutputRate = 1000;
constexpr int32_t MaxOutputRate = 192000;

// Output frames per second of the mixer and the device. Written by ResetPlayer only, on the
// main thread before playback or an offline render starts.
extern int32_t outputRate;

// Derived by ResetPlayer from outputRate, on the main thread before playback starts.
extern int32_t blockFrames;   // frames per block: 20 ms rounded up to a multiple of 4
extern int32_t ringFrames;    // frames in the ring
extern int32_t blockCount;    // blocks in the ring
extern int32_t rampFrames;    // frames per gain ramp
extern float rampReciprocal;  // 1 / rampFrames

// Allocated by AllocateRing and freed by ReleasePlayer, on the main thread while no playback
// thread runs; the mixer writes their contents on the thread that fills blocks.
extern int16_t* pcmRing;  // interleaved left, right: what the device plays
extern float* mixBuffer;  // one float pair per ring frame, 16-byte aligned
// Written by ResetPlayer and ReleasePlayer on the main thread, and by FillBlock on the thread
// that fills blocks (the main thread while prefilling, then the playback thread).
extern int32_t fillIndex;  // next block to fill
// Written by ResetPlayer and ReleasePlayer, on the main thread while no playback thread runs.
extern XmModule* currentModule;  // the module being played, null when stopped

// Allocates the zeroed ring and mix buffer; false when out of memory.
bool AllocateRing();
// Frees the ring and mix buffer, forgets the module and rewinds fillIndex.
void ReleasePlayer();
