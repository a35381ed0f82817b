// Small helpers shared by the player's tests: loading written XM files, hand-made samples
// and a device whose play position the test moves.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "music/Loader.h"
#include "music/LoopTable.h"
#include "music/MemStream.h"
#include "music/OfflineRender.h"
#include "music/Output.h"
#include "music/Player.h"
#include "music/Stream.h"

inline XmModule* LoadXm(const std::vector<uint8_t>& bytes)
{
    return LoadModuleFromMemory(bytes.data(), int32_t(bytes.size()));
}

// The mixer reset as for playback, without a device, and a module whose ticks do nothing:
// tests set voices directly and mix them.
class OfflineMixerTest : public ::testing::Test {
protected:
    static void NoTick(XmModule*) { }
    void SetUp() override
    {
        module.tickHandler = NoTick;
        module.initialBpm = 125;
        module.initialSpeed = 6;
        ASSERT_TRUE(StartOfflineRender(&module, PlaybackRate));
    }
    void TearDown() override { StopOfflineRender(); }
    XmModule module{};
};

// A sample built in memory, with the loader's spare zero samples after its data.
struct TestSample {
    std::vector<int16_t> data;
    std::vector<int16_t> loopSamples;
    std::vector<uint64_t> loopPairs;
    XmSample sample{};

    TestSample(std::vector<int16_t> pcm, uint8_t loopKind, uint32_t loopStart = 0, uint32_t loopLength = 0)
    {
        const uint32_t length = uint32_t(pcm.size());
        data = std::move(pcm);
        data.resize(length + SpareSamples, 0);
        sample.data = data.data();
        sample.length = length;
        sample.loopKind = loopKind;
        sample.bitsPerSample = 16;
        if (loopKind == LoopNone) {
            loopStart = 0;
            loopLength = length;
        }
        sample.loopStart = loopStart;
        sample.loopLength = loopLength;
        WriteGuardSample(sample);
        // The loop's table, as the loader gives it.
        const uint32_t tableLength = LoopTableLength(sample);
        if (tableLength > 0 && loopKind == LoopForward) {
            loopSamples.resize(tableLength + SpareSamples);
            WriteLoopSamples(sample, loopSamples.data());
            sample.loopSamples = loopSamples.data();
        }
        if (tableLength > 0 && loopKind == LoopPingPong) {
            loopPairs.resize(tableLength);
            WriteLoopPairs(sample, loopPairs.data());
            sample.loopPairs = loopPairs.data();
        }
        sample.loopTableLength = tableLength;
    }
};

// Plays nothing; the test sets the byte position the playback thread sees.
class FakeWaveOut : public WaveOutDevice {
public:
    bool Open(int rate) override
    {
        if (failOpen)
            return false;
        openRate = rate;
        ++opens;
        position = 0;
        return true;
    }
    void Write(const int16_t* ring, uint32_t bytes) override
    {
        writtenRing = ring;
        writtenBytes = bytes;
    }
    uint32_t GetPosition() override { return position.load(); }
    void Reset() override { ++resets; }
    bool HoldsRing() const override { return refuseReset; }
    // A device that refused to stop still reads the ring it was given.
    void Close() override
    {
        ++closes;
        if (refuseReset && writtenRing)
            for (uint32_t i = 0; i < writtenBytes / 2; ++i)
                ringSumAtClose += writtenRing[i];
    }

    bool failOpen = false;
    bool refuseReset = false;
    int64_t ringSumAtClose = 0;
    int openRate = 0, opens = 0, resets = 0, closes = 0;
    const int16_t* writtenRing = nullptr;
    uint32_t writtenBytes = 0;
    std::atomic<uint32_t> position{0};
};
