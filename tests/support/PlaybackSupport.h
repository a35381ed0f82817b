// Shared by the tests that play through the output: the ring's block size, waiting for what
// the playback thread brings about, and the system's own audio device.
#pragma once
#include <chrono>
#include <cstdint>
#include <thread>

#include "music/Output.h"
#include "platform/WaveOutDevice.h"

// 20 ms at 44100 Hz rounded up to a multiple of 4 frames; frames are 16-bit stereo.
constexpr uint32_t BlockFrames = 884;
constexpr uint32_t BlockBytes = BlockFrames * 4;

// Polls condition every millisecond until it holds or limit (ten seconds unless given) has passed.
template <typename Condition> bool WaitFor(Condition condition, std::chrono::seconds limit = std::chrono::seconds(10))
{
    using namespace std::chrono_literals;
    for (auto deadline = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < deadline;) {
        if (condition())
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return condition();
}

// Makes the system's device the one playback opens (SDL's dummy driver in the Linux suites,
// Wine's wave-out under Wine) and returns it.
inline WaveOutDevice* UseSystemDevice()
{
    WaveOutDevice* device = GetSystemWaveOutDevice();
    SetWaveOutDevice(device);
    return device;
}
