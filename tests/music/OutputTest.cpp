#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/support/MusicTestSupport.h"
#include "music/Channel.h"
#include "music/Mixer.h"
#include "music/Output.h"
#include "platform/Thread.h"
#include "tests/support/PlaybackSupport.h"
#include "tools/xmwriter/XmWriter.h"

namespace {

using namespace std::chrono_literals;

constexpr int MaxCalls = 100000;

// The tick handler of these tests: one tick per block, so every FillBlock calls it exactly
// once, at its start, and it records which block is being filled.
std::atomic<int> calls{0};
int blocksFilled[MaxCalls];
bool voiceWasSilent[MaxCalls];
std::atomic<bool> holdInHandler{false};
std::atomic<bool> insideHandler{false};
TestSample loud(std::vector<int16_t>(64, 8000), LoopForward, 0, 64);

void BlockTick(XmModule* m)
{
    m->samplesPerTick = blockFrames;
    const int i = calls.load(std::memory_order_relaxed);
    if (i < MaxCalls) {
        blocksFilled[i] = fillIndex;
        voiceWasSilent[i] = mixVoices[0].sample == nullptr;
    }
    m->row = 7;  // the song moves on
    MixVoice& v = mixVoices[0];
    if (!v.sample) {
        v.sample = &loud.sample;
        v.gainLeft = 255;
    }
    calls.store(i + 1, std::memory_order_release);
    if (holdInHandler) {
        insideHandler = true;
        while (holdInHandler)
            std::this_thread::sleep_for(1ms);
        insideHandler = false;
    }
}

// Counts the blocks mixed when the ring is handed to the device: the prefill alone, before
// the playback thread runs and could make up for a block it lacks.
class PrefillCountingWaveOut : public FakeWaveOut {
public:
    void Write(const int16_t* ring, uint32_t bytes) override
    {
        FakeWaveOut::Write(ring, bytes);
        blocksAtWrite = calls.load();
    }
    int blocksAtWrite = -1;
};

class OutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterStreamCallbacks(MemOpen, MemClose, MemRead, MemSeek, MemTell);
        SetWaveOutDevice(&device);
        module.tickHandler = BlockTick;
        module.initialBpm = 125;
        module.initialSpeed = 6;
        module.initialGlobalVolume = 64;
        module.channelCount = 4;
        calls = 0;
        holdInHandler = false;
    }
    void TearDown() override
    {
        StopPlayback(&module);
        SetWaveOutDevice(nullptr);
    }

    // Moves the device to a byte position and waits until the thread has filled up to it.
    void PlayTo(uint32_t bytes, int expectedCalls)
    {
        device.position = bytes;
        ASSERT_TRUE(WaitFor([&] { return calls.load(std::memory_order_acquire) >= expectedCalls; }));
        std::this_thread::sleep_for(20ms);  // a few more polls: nothing else may be filled
        EXPECT_EQ(calls.load(std::memory_order_acquire), expectedCalls);
    }

    PrefillCountingWaveOut device;
    XmModule module{};
};

TEST_F(OutputTest, StartSizesTheRingAndPrefillsIt)
{
    ASSERT_TRUE(StartPlayback(&module));
    EXPECT_EQ(device.openRate, 44100);
    EXPECT_EQ(blockFrames, 884);
    EXPECT_EQ(blockCount, 100);
    EXPECT_EQ(ringFrames, 88400);
    EXPECT_EQ(device.writtenBytes, 353600u);
    EXPECT_EQ(device.writtenRing, pcmRing);
    EXPECT_EQ(device.blocksAtWrite, 100) << "the whole ring is mixed before the device plays it";
    EXPECT_EQ(rampFrames, 128);
    EXPECT_EQ(rampReciprocal, 1.0f / 128);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(mixBuffer) % 16, 0u);
    EXPECT_EQ(fillIndex, 0);
    EXPECT_TRUE(PlaybackRunning());

    ASSERT_EQ(calls.load(), 100);
    for (int b = 0; b < 100; ++b) {
        EXPECT_EQ(blocksFilled[b], b);
        bool sounding = false;
        for (uint32_t i = 0; i < 2 * BlockFrames; ++i)
            sounding |= device.writtenRing[b * 2 * BlockFrames + i] != 0;
        EXPECT_TRUE(sounding) << "block " << b;
    }
}

TEST_F(OutputTest, RefillsEveryBlockBehindThePlayPosition)
{
    ASSERT_TRUE(StartPlayback(&module));
    PlayTo(3 * BlockBytes + 100, 103);
    EXPECT_EQ(blocksFilled[100], 0);
    EXPECT_EQ(blocksFilled[101], 1);
    EXPECT_EQ(blocksFilled[102], 2);

    PlayTo(400000, 113);  // frame 100000 is frame 11600 of the ring: block 13
    EXPECT_EQ(blocksFilled[103], 3);
    EXPECT_EQ(blocksFilled[112], 12);
}

TEST_F(OutputTest, ByteCounterWrapDoesNotMoveThePlayBlock)
{
    ASSERT_TRUE(StartPlayback(&module));
    // The counter moves forward by less than 2^31 bytes between two readings.
    PlayTo(0x60000000u, 190);        // block 90
    PlayTo(0xC0000000u, 280);        // round the ring to block 80
    PlayTo(0xFFFFFFFFu - 999, 339);  // frame 1073741574: block 39
    EXPECT_EQ(blocksFilled[338], 38);
    PlayTo(500, 340);  // 2^32 + 500 bytes: block 40, not block 0
    EXPECT_EQ(blocksFilled[339], 39);
}

// The stop asked from a thread of its own, as the intro's main thread asks it while the
// playback thread mixes; stopResult is 1 or 0 once StopPlayback has returned.
constexpr int StopNotReturned = -1;
std::atomic<int> stopResult{StopNotReturned};
XmModule* stopModule = nullptr;

void StopFromAnotherThread()
{
    stopResult = StopPlayback(stopModule) ? 1 : 0;
}

TEST_F(OutputTest, StopWaitsForTheBlockBeingMixed)
{
    ASSERT_TRUE(StartPlayback(&module));
    holdInHandler = true;
    device.position = BlockBytes;
    ASSERT_TRUE(WaitFor([] { return insideHandler.load(); }));
    stopModule = &module;
    stopResult = StopNotReturned;
    platform::Thread* stopper = platform::StartTimeCriticalThread(StopFromAnotherThread);
    ASSERT_NE(stopper, nullptr);
    platform::Sleep(50);
    EXPECT_EQ(stopResult.load(), StopNotReturned) << "the stop returned while the block was being mixed";
    holdInHandler = false;
    platform::JoinThread(stopper);
    EXPECT_EQ(stopResult.load(), 1);
    EXPECT_FALSE(insideHandler.load());
    EXPECT_FALSE(PlaybackRunning());
    EXPECT_EQ(device.resets, 1);
    EXPECT_EQ(device.closes, 1);
    EXPECT_EQ(pcmRing, nullptr);
    EXPECT_EQ(currentModule, nullptr);
}

// A device that keeps reading the ring after a refused reset must find it still allocated
// (AddressSanitizer reports the read otherwise); the process leaks it.
TEST_F(OutputTest, RingStaysWhileTheDeviceHoldsIt)
{
    device.refuseReset = true;
    ASSERT_TRUE(StartPlayback(&module));
    ASSERT_TRUE(StopPlayback(&module));
    EXPECT_EQ(pcmRing, nullptr);
    EXPECT_EQ(mixBuffer, nullptr);
    EXPECT_NE(device.ringSumAtClose, 0);
    std::free(const_cast<int16_t*>(device.writtenRing));
}

TEST_F(OutputTest, SecondStartRestartsTheSong)
{
    ASSERT_TRUE(StartPlayback(&module));
    PlayTo(5 * BlockBytes, 105);
    EXPECT_EQ(module.row, 7);
    ASSERT_TRUE(StartPlayback(&module));
    EXPECT_EQ(device.opens, 2);
    EXPECT_EQ(device.closes, 1);
    EXPECT_EQ(module.row, 7);  // the prefill has played on; the reset happened before it
    ASSERT_EQ(calls.load(), 205);
    EXPECT_EQ(blocksFilled[105], 0);
    EXPECT_TRUE(voiceWasSilent[105]);
    EXPECT_EQ(blocksFilled[204], 99);
}

TEST_F(OutputTest, ResetsThePlaybackFields)
{
    module.orderPosition = 3;
    module.tick = 2;
    module.nextRow = 5;
    module.tickSamplesLeft = 17;
    module.globalVolume = 10;
    module.initialBpm = 32;
    module.channelCount = 2;
    xmChannels[0].volume = 99;
    xmChannels[2].volume = 99;
    module.tickHandler = [](XmModule*) {};
    ASSERT_TRUE(StartPlayback(&module));
    StopPlayback(&module);  // the prefill ran the do-nothing handler only
    EXPECT_EQ(module.orderPosition, 0);
    EXPECT_EQ(module.tick, 0);
    EXPECT_EQ(module.nextRow, -1);
    EXPECT_EQ(module.nextOrder, -1);
    EXPECT_EQ(module.globalVolume, 64);
    EXPECT_EQ(module.speed, 6);
    EXPECT_EQ(module.bpm, 32);
    EXPECT_EQ(module.samplesPerTick, 3445);
    EXPECT_EQ(xmChannels[0].volume, 0);
    EXPECT_EQ(xmChannels[1].voice, &mixVoices[1]);
    EXPECT_EQ(xmChannels[2].volume, 99);  // beyond channelCount: untouched
    EXPECT_EQ(mixVoices[200].index, 200);
    EXPECT_EQ(mixVoices[200].stepWhole, 1);
    xmChannels[2].volume = 0;
}

TEST_F(OutputTest, Refusals)
{
    EXPECT_FALSE(StartPlayback(nullptr));
    EXPECT_FALSE(StopPlayback(nullptr));

    RegisterStreamCallbacks(MemOpen, MemClose, MemRead, nullptr, MemTell);
    EXPECT_FALSE(StartPlayback(&module));
    EXPECT_EQ(device.opens, 0);
    RegisterStreamCallbacks(MemOpen, MemClose, MemRead, MemSeek, MemTell);

    device.failOpen = true;
    EXPECT_FALSE(StartPlayback(&module));
    EXPECT_FALSE(PlaybackRunning());
    EXPECT_EQ(currentModule, &module);  // reset, but nothing plays
    EXPECT_EQ(pcmRing, nullptr);
    EXPECT_EQ(calls.load(), 0);

    SetWaveOutDevice(nullptr);
    EXPECT_FALSE(StartPlayback(&module));
    EXPECT_TRUE(StopPlayback(&module));
    EXPECT_TRUE(StopPlayback(&module));  // twice does no harm
    EXPECT_EQ(currentModule, nullptr);
}

TEST_F(OutputTest, FreeingAnotherModuleLeavesPlaybackAlone)
{
    ASSERT_TRUE(StartPlayback(&module));
    XmModule* other = LoadXm(WriteXm(MakeSimpleSong()));
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(FreeModule(other));
    EXPECT_TRUE(PlaybackRunning());
    EXPECT_EQ(currentModule, &module);
}

TEST_F(OutputTest, ManyStartStopCycles)
{
    for (int cycle = 0; cycle < 300; ++cycle) {
        calls = 0;
        ASSERT_TRUE(StartPlayback(&module));
        device.position = uint32_t(cycle % 7) * BlockBytes * 13;
        if (cycle % 3 == 0)
            std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(StopPlayback(&module));
        ASSERT_FALSE(PlaybackRunning());
    }
    EXPECT_EQ(device.opens, 300);
    EXPECT_EQ(device.closes, 300);
}

// The system's own device, where there is one (tests run with SDL's dummy audio driver on
// Linux; under Wine without a sound device it cannot be opened).
TEST_F(OutputTest, PlaysOnTheSystemDevice)
{
    WaveOutDevice* system = UseSystemDevice();
    for (int cycle = 0; cycle < 20; ++cycle) {
        calls = 0;
        if (!StartPlayback(&module))
            GTEST_SKIP() << "no audio device";
        if (cycle == 0) {
            // The device plays at its own rate; the thread refills what it has played.
            ASSERT_TRUE(WaitFor([] { return calls.load(std::memory_order_acquire) > 102; }));
            EXPECT_GT(system->GetPosition(), 2 * BlockBytes);
        }
        ASSERT_TRUE(StopPlayback(&module));
    }
}

}  // namespace
