// Audio output: starts and stops playback of a module, keeping the device's looping ring
// filled from a polling thread.
#pragma once
#include <cstdint>

#include "music/Module.h"
#include "music/Player.h"
#include "platform/WaveOutDevice.h"

// The device StartPlayback opens (platform/WaveOutDevice.h); with none, StartPlayback fails and
// the intro runs silent.
void SetWaveOutDevice(WaveOutDevice* device);
// Resets the player to the start of the module, opens the device, prefills the whole ring
// and starts the playback thread. False for a null module, an incomplete stream registry
// or a device that cannot be opened.
bool StartPlayback(XmModule* module);
// Ends the thread, stops and closes the device and frees the ring. False for a null module.
bool StopPlayback(XmModule* module);
// The polling loop: refills every block the device has finished, until asked to stop.
void PlaybackThread();
// One round of it: asks the device for its position and refills behind it. Where the system
// has no threads, the device calls this from its pull instead (platform/Thread.h).
void PollDevice();
// One polling round, given the device's byte count: refills every block the device has
// finished since the last round, oldest first, never the block it is playing. Does nothing
// without a ring. Tests drive it to play hours of device time without waiting.
void RefillPlayedBlocks(uint32_t devicePosition);
// Forgets the device position the last playback reached, so that the next ring starts from
// the device's first byte (StartPlayback and the offline renderer call it).
void ResetDevicePosition();
// True while the playback thread runs (between a successful StartPlayback and StopPlayback).
bool PlaybackRunning();
