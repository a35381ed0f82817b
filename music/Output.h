// Audio output: starts and stops playback of a module, keeping the device's looping ring
// filled from a polling thread.
#pragma once
#include <cstdint>

#include "music/Module.h"

// Buffer setting; the ring holds twice bufferSettingMs / BlockMs blocks.
constexpr int32_t bufferSettingMs = 1000;
constexpr int32_t BlockMs = 20;

// Frames in the ring, derived with the block size by StartPlayback.
extern int32_t ringSamples;

// Resets the player to the start of the module, opens the device, prefills the whole ring
// and starts the playback thread. False for a null module, an incomplete stream registry
// or a device that cannot be opened.
bool StartPlayback(XmModule* module);
// Ends the thread, stops and closes the device and frees the ring. False for a null module.
bool StopPlayback(XmModule* module);
// The polling loop: refills every block the device has finished, until asked to stop.
void PlaybackThread();
// One polling round, given the device's byte count: refills every block the device has
// finished since the last round, oldest first, never the block it is playing. Does nothing
// without a ring. Tests drive it to play hours of device time without waiting.
void RefillPlayedBlocks(uint32_t devicePosition);

// Shared with the offline renderer, which plays without a device or a thread.
// Derives the ring sizes, zeroes the voices and the module's channels, rewinds the module
// and makes it current.
void ResetPlayer(XmModule* module);
// Allocates the zeroed ring and mix buffer; false when out of memory.
bool AllocateRing();
// Frees the ring and mix buffer, forgets the module and rewinds fillIndex.
void ReleasePlayer();
// True while the playback thread runs (between a successful StartPlayback and StopPlayback).
bool PlaybackRunning();
