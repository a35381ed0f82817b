#include "music/Output.h"

#include <atomic>
#include <thread>

#include "music/Mixer.h"
#include "music/PlayerReset.h"
#include "music/Stream.h"
#include "platform/Thread.h"

namespace {

constexpr int32_t BytesPerFrame = 4;  // 16-bit stereo
constexpr uint32_t PollIntervalMs = 5;
constexpr uint32_t StopCheckIntervalMs = 1;

WaveOutDevice* waveOut = nullptr;     // the device StartPlayback opens
WaveOutDevice* openDevice = nullptr;  // the device while it is open
platform::Thread* playbackThread = nullptr;

// The stop handshake; each flag has one writer.
std::atomic<bool> stopRequested{false};  // written by the caller of StopPlayback
std::atomic<bool> mixingBlock{false};    // written by the playback thread
std::atomic<bool> threadFinished{true};  // written by the playback thread

// The device's byte counter wraps at 2^32; the thread adds up its differences into 64 bits
// so that the play block never jumps. Only forward steps count: a reading behind the last
// one (a failed or stale reading) would otherwise add almost 2^32 bytes.
uint32_t lastDevicePosition = 0;
uint64_t bytesPlayed = 0;

}  // namespace

void SetWaveOutDevice(WaveOutDevice* device)
{
    waveOut = device;
}

void ResetDevicePosition()
{
    lastDevicePosition = 0;
    bytesPlayed = 0;
}

bool PlaybackRunning()
{
    return playbackThread != nullptr;
}

bool StartPlayback(XmModule* module)
{
    if (!module)
        return false;
    StopPlayback(module);
    if (!StreamCallbacksComplete())
        return false;
    ResetPlayer(module, PlaybackRate);
    ResetDevicePosition();

    if (!waveOut || !waveOut->Open(outputRate))
        return false;
    openDevice = waveOut;
    if (!AllocateRing()) {
        StopPlayback(module);
        return false;
    }
    do
        FillBlock();
    while (fillIndex != 0);

    openDevice->Write(pcmRing, uint32_t(ringFrames) * BytesPerFrame);
    stopRequested = false;
    playbackThread = platform::StartRefill(PlaybackThread, PollDevice);
    if (!playbackThread) {
        StopPlayback(module);
        return false;
    }
    return true;
}

void RefillPlayedBlocks(uint32_t devicePosition)
{
    if (!currentModule || !pcmRing || !mixBuffer || ringFrames <= 0 || blockFrames <= 0)
        return;
    const int32_t step = int32_t(devicePosition - lastDevicePosition);
    if (step > 0) {
        bytesPlayed += uint32_t(step);
        lastDevicePosition = devicePosition;
    }
    const int64_t frameInRing = int64_t((bytesPlayed / BytesPerFrame) % uint64_t(ringFrames));
    const int32_t playBlock = int32_t(frameInRing / blockFrames);
    // Everything behind the play position, oldest first; never the block being played.
    while (fillIndex != playBlock) {
        mixingBlock = true;
        FillBlock();
        mixingBlock = false;
    }
}

void PollDevice()
{
    RefillPlayedBlocks(openDevice->GetPosition());
}

void PlaybackThread()
{
    threadFinished = false;
    while (!stopRequested) {
        PollDevice();
        platform::Sleep(PollIntervalMs);
    }
    threadFinished = true;
}

bool StopPlayback(XmModule* module)
{
    if (!module)
        return false;
    stopRequested = true;
    while (mixingBlock)
        std::this_thread::yield();
    if (playbackThread) {
        while (!threadFinished)
            platform::Sleep(StopCheckIntervalMs);
        platform::JoinThread(playbackThread);
        playbackThread = nullptr;
    }
    if (openDevice)
        openDevice->Reset();
    if (openDevice && openDevice->HoldsRing())
        pcmRing = nullptr;  // left allocated on purpose: freeing it under the device is worse
    ReleasePlayer();
    if (openDevice)
        openDevice->Close();
    openDevice = nullptr;
    return true;
}
