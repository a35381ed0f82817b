#include "music/Output.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "music/Channel.h"
#include "music/Mixer.h"
#include "music/Stream.h"
#include "music/WaveOut.h"
#include "platform/Thread.h"

int32_t outputRate = 44100;
int32_t ringSamples = 0;

namespace {

constexpr int32_t BytesPerFrame = 4;  // 16-bit stereo
constexpr int32_t RampFramesAtReference = 128;
constexpr int32_t RampReferenceRate = 44100;
constexpr int32_t MixBufferAlignment = 16;
constexpr int32_t MixBufferSpareBytes = 256;
constexpr uint32_t PollIntervalMs = 5;
constexpr uint32_t StopCheckIntervalMs = 1;

WaveOutDevice* waveOut = nullptr;     // the device StartPlayback opens
WaveOutDevice* openDevice = nullptr;  // the device while it is open
void* mixAllocation = nullptr;        // mixBuffer lies inside, aligned
platform::Thread* playbackThread = nullptr;

// The stop handshake; each flag has one writer.
std::atomic<bool> stopRequested{false};   // written by the caller of StopPlayback
std::atomic<bool> mixingBlock{false};     // written by the playback thread
std::atomic<bool> threadFinished{true};   // written by the playback thread

// The device's byte counter wraps at 2^32; the thread adds up its differences into 64 bits
// so that the play block never jumps.
uint32_t lastDevicePosition = 0;
uint64_t bytesPlayed = 0;

}  // namespace

void SetWaveOutDevice(WaveOutDevice* device) { waveOut = device; }

void ResetPlayer(XmModule* module) {
    blockSamples = (outputRate * BlockMs / 1000 + 3) & ~3;  // 20 ms, a multiple of 4 frames
    ringSamples = (bufferSettingMs / BlockMs) * blockSamples * 2;
    blockCount = ringSamples / blockSamples;
    rampSamples = outputRate * RampFramesAtReference / RampReferenceRate;
    rampReciprocal = 1.0f / float(rampSamples);

    memset(static_cast<void*>(mixVoices), 0, sizeof mixVoices);
    for (int i = 0; i < VoiceCount; ++i) {
        mixVoices[i].index = i;
        mixVoices[i].stepWhole = 1;
    }

    module->globalVolume = module->initialGlobalVolume;
    module->nextOrder = -1;
    module->nextRow = -1;
    module->speed = module->initialSpeed;
    module->row = 0;
    module->orderPosition = 0;
    module->tickSamplesLeft = 0;
    module->tick = 0;
    module->patternDelayTicks = 0;
    ApplyBpm(module, module->initialBpm);

    ResetChannels(module->channelCount);

    currentModule = module;
    fillIndex = 0;
    lastDevicePosition = 0;
    bytesPlayed = 0;
}

bool AllocateRing() {
    pcmRing = static_cast<int16_t*>(calloc(size_t(ringSamples) * 2, sizeof(int16_t)));
    mixAllocation = calloc(1, size_t(ringSamples) * 2 * sizeof(float) + MixBufferSpareBytes);
    if (!pcmRing || !mixAllocation) return false;
    const uintptr_t address = reinterpret_cast<uintptr_t>(mixAllocation);
    mixBuffer = reinterpret_cast<float*>((address + MixBufferAlignment - 1) & ~uintptr_t(MixBufferAlignment - 1));
    return true;
}

void ReleasePlayer() {
    free(mixAllocation);
    mixAllocation = nullptr;
    mixBuffer = nullptr;
    free(pcmRing);
    pcmRing = nullptr;
    currentModule = nullptr;
    fillIndex = 0;
}

bool PlaybackRunning() { return playbackThread != nullptr; }

bool StartPlayback(XmModule* module) {
    if (!module) return false;
    StopPlayback(module);
    if (!StreamCallbacksComplete()) return false;
    ResetPlayer(module);

    if (!waveOut || !waveOut->Open(outputRate)) return false;
    openDevice = waveOut;
    if (!AllocateRing()) {
        StopPlayback(module);
        return false;
    }
    do FillBlock();
    while (fillIndex != 0);

    openDevice->Write(pcmRing, uint32_t(ringSamples) * BytesPerFrame);
    stopRequested = false;
    playbackThread = platform::StartTimeCriticalThread(PlaybackThread);
    if (!playbackThread) {
        StopPlayback(module);
        return false;
    }
    return true;
}

void RefillPlayedBlocks(uint32_t devicePosition) {
    if (!currentModule || !pcmRing || !mixBuffer || ringSamples <= 0 || blockSamples <= 0) return;
    bytesPlayed += uint32_t(devicePosition - lastDevicePosition);
    lastDevicePosition = devicePosition;
    const int64_t frameInRing = int64_t((bytesPlayed / BytesPerFrame) % uint64_t(ringSamples));
    const int32_t playBlock = int32_t(frameInRing / blockSamples);
    // Everything behind the play position, oldest first; never the block being played.
    while (fillIndex != playBlock) {
        mixingBlock = true;
        FillBlock();
        mixingBlock = false;
    }
}

void PlaybackThread() {
    threadFinished = false;
    while (!stopRequested) {
        RefillPlayedBlocks(openDevice->GetPosition());
        platform::Sleep(PollIntervalMs);
    }
    threadFinished = true;
}

bool StopPlayback(XmModule* module) {
    if (!module) return false;
    stopRequested = true;
    while (mixingBlock) std::this_thread::yield();
    if (playbackThread) {
        while (!threadFinished) platform::Sleep(StopCheckIntervalMs);
        platform::JoinThread(playbackThread);
        playbackThread = nullptr;
    }
    if (openDevice) openDevice->Reset();
    ReleasePlayer();
    if (openDevice) openDevice->Close();
    openDevice = nullptr;
    return true;
}
