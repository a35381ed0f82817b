/*
 * Holds the player's shared state and the memory of its two buffers. The sizes must be set before
 * the ring is allocated, and the release also cleans up after an allocation that failed halfway.
 */
#include "music/Player.h"

#include <cstdlib>

int32_t outputRate = PlaybackRate;

int32_t blockFrames = 0;
int32_t ringFrames = 0;
int32_t blockCount = 0;
int32_t rampFrames = 0;
float rampReciprocal = 0.0f;

int16_t* pcmRing = nullptr;
float* mixBuffer = nullptr;
int32_t fillIndex = 0;
XmModule* currentModule = nullptr;

namespace {

constexpr int32_t MixBufferAlignment = 16;
constexpr int32_t MixBufferSpareBytes = 256;

void* mixAllocation = nullptr;  // mixBuffer lies inside, aligned

}  // namespace

bool AllocateRing()
{
    pcmRing = static_cast<int16_t*>(calloc(size_t(ringFrames) * 2, sizeof(int16_t)));
    mixAllocation = calloc(1, size_t(ringFrames) * 2 * sizeof(float) + MixBufferSpareBytes);
    if (!pcmRing || !mixAllocation)
        return false;
    const uintptr_t address = reinterpret_cast<uintptr_t>(mixAllocation);
    // Rounds up to a multiple of 16: 0x1008 becomes 0x1010, and 0x1010 stays. The spare bytes
    // leave room for the shift.
    mixBuffer = reinterpret_cast<float*>((address + MixBufferAlignment - 1) & ~uintptr_t(MixBufferAlignment - 1));
    return true;
}

void ReleasePlayer()
{
    free(mixAllocation);
    mixAllocation = nullptr;
    mixBuffer = nullptr;
    // Already null when StopPlayback leaves the ring to the device; free ignores null.
    free(pcmRing);
    pcmRing = nullptr;
    currentModule = nullptr;
    fillIndex = 0;
}
