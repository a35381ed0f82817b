// The playback thread's stop handshake under load: freeing a song while it plays, stopping
// in the middle of a catch-up run, restarting playback again and again. Meant for the thread
// sanitizer too, which sees any access the handshake leaves unordered.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "music/Loader.h"
#include "music/Mixer.h"
#include "music/Output.h"
#include "music/Sequencer.h"
#include "tests/support/MusicTestSupport.h"
#include "tests/support/PlaybackSupport.h"
#include "tools/xmwriter/XmWriter.h"

namespace {

using namespace std::chrono_literals;

// Moves a fake device's play position on its own thread, about ten times faster than a
// real device, so that the playback thread has blocks to refill at every poll.
class DeviceClock {
public:
    explicit DeviceClock(FakeWaveOut& device)
        : thread([this, &device] {
              while (!stop) {
                  device.position.fetch_add(BlockBytes / 2);
                  std::this_thread::sleep_for(1ms);
              }
          })
    { }
    ~DeviceClock()
    {
        stop = true;
        thread.join();
    }

private:
    std::atomic<bool> stop{false};
    std::thread thread;
};

std::atomic<bool> holdFill{false};  // a catch-up fill waits while this is set

// Devices and modules outlive a failed test's body, so that no thread is left playing them.
class PlaybackConcurrency : public ::testing::Test {
protected:
    void TearDown() override
    {
        holdFill = false;
        if (currentModule)
            StopPlayback(currentModule);
        SetWaveOutDevice(nullptr);
    }

    FakeWaveOut device;
    XmModule module{}, other{};
};

// ---- Freeing a song while it plays ----------------------------------------------------------

std::atomic<int> ticksPlayed{0};

// The sequencer's tick, counted, and a little slow, so that the playback thread spends most
// of its time inside FillBlock, where a stop has to wait for it.
void SlowTick(XmModule* module)
{
    SequencerTick(module);
    ticksPlayed.fetch_add(1, std::memory_order_relaxed);
    std::this_thread::sleep_for(100us);
}

XmModule* LoadPlayingSong()
{
    XmwSong song = MakeSimpleSong(8, 2000);
    song.patterns[0].at(0, 0, 8).effect = 0x0F;  // a fast tempo: many ticks per block
    song.patterns[0].at(0, 0, 8).param = 255;
    XmModule* module = LoadXm(WriteXm(song));
    if (module)
        module->tickHandler = SlowTick;
    return module;
}

// Waits until the playback thread (not the prefill) has played ticks.
bool ThreadIsMixing()
{
    const int afterPrefill = ticksPlayed.load();
    return WaitFor([&] { return ticksPlayed.load() > afterPrefill + 5; });
}

// Freeing the module being played is refused; stopping it, as CMusic does before it frees the
// song, waits for the thread before anything the thread reads is freed (the address sanitizer
// sees a use after free otherwise, the thread sanitizer a race).
void FreeWhilePlaying(WaveOutDevice* device, int cycles)
{
    SetWaveOutDevice(device);
    for (int cycle = 0; cycle < cycles; ++cycle) {
        XmModule* module = LoadPlayingSong();
        ASSERT_NE(module, nullptr);
        if (!StartPlayback(module)) {
            FreeModule(module);
            GTEST_SKIP() << "no audio device";
        }
        ASSERT_TRUE(ThreadIsMixing());
        EXPECT_FALSE(FreeModule(module));
        EXPECT_TRUE(PlaybackRunning());
        EXPECT_TRUE(StopPlayback(module));
        EXPECT_TRUE(FreeModule(module));
        EXPECT_FALSE(PlaybackRunning());
        EXPECT_EQ(currentModule, nullptr);
        EXPECT_EQ(pcmRing, nullptr);
    }
    SetWaveOutDevice(nullptr);
}

TEST_F(PlaybackConcurrency, FreeModuleWhilePlayingOnAFakeDevice)
{
    DeviceClock clock(device);
    FreeWhilePlaying(&device, 20);
    EXPECT_EQ(device.opens, 20);
    EXPECT_EQ(device.resets, 20);
    EXPECT_EQ(device.closes, 20);
}

TEST_F(PlaybackConcurrency, FreeModuleWhilePlayingOnTheSystemDevice)
{
    FreeWhilePlaying(GetSystemWaveOutDevice(), 5);
}

// ---- Stopping during a catch-up run ---------------------------------------------------------

constexpr int MaxFills = 8192;
constexpr int CatchUpBlocks = 90;
constexpr int HeldFill = 10;  // the catch-up fill that waits for the stop request

// One tick per block, so that the handler runs once per FillBlock and sees its block.
std::atomic<int> fills{0};
std::atomic<int> filledBlocks[MaxFills];
std::atomic<bool> filledOnMain[MaxFills];  // by the caller of StartPlayback: the prefill
std::thread::id mainThread;
std::atomic<bool> fillHeld{false};

void BlockTick(XmModule* module)
{
    module->samplesPerTick = blockFrames;
    const int n = fills.load(std::memory_order_relaxed);
    if (n < MaxFills) {
        filledBlocks[n].store(fillIndex, std::memory_order_relaxed);
        filledOnMain[n].store(std::this_thread::get_id() == mainThread, std::memory_order_relaxed);
    }
    fills.store(n + 1, std::memory_order_release);
    if (holdFill && n == blockCount + HeldFill) {
        fillHeld = true;
        while (holdFill)
            std::this_thread::sleep_for(1ms);
    }
}

XmModule BlockModule()
{
    RegisterStreamCallbacks(MemOpen, MemClose, MemRead, MemSeek, MemTell);  // StartPlayback asks for them
    fills = 0;
    holdFill = false;
    fillHeld = false;
    mainThread = std::this_thread::get_id();
    XmModule module{};
    module.tickHandler = BlockTick;
    module.initialSpeed = 6;
    module.initialBpm = 125;
    module.initialGlobalVolume = 64;
    return module;
}

// The thread looks at the stop request once per polling round: a stop that arrives while it
// catches up waits until every block of the run is filled, and no block after that.
TEST_F(PlaybackConcurrency, StopDuringACatchUpRunWaitsForTheRunToEnd)
{
    SetWaveOutDevice(&device);
    module = BlockModule();
    holdFill = true;
    ASSERT_TRUE(StartPlayback(&module));
    ASSERT_EQ(fills.load(), blockCount);

    device.position = uint32_t(CatchUpBlocks) * BlockBytes + 5;  // 90 blocks at once
    ASSERT_TRUE(WaitFor([] { return fillHeld.load(); }));
    auto stopped = std::async(std::launch::async, [&] { return StopPlayback(&module); });
    EXPECT_EQ(stopped.wait_for(50ms), std::future_status::timeout);
    holdFill = false;
    ASSERT_TRUE(stopped.get());

    ASSERT_EQ(fills.load(), blockCount + CatchUpBlocks);
    for (int b = 0; b < CatchUpBlocks; ++b)
        EXPECT_EQ(filledBlocks[blockCount + b].load(), b);
    EXPECT_FALSE(PlaybackRunning());
    EXPECT_EQ(device.resets, 1);
    EXPECT_EQ(device.closes, 1);
}

// More than a whole lap of the ring on the system's device: the device reads blocks the thread has
// refilled, and the thread keeps refilling every block the device has left. (The thread
// sanitizer sees the refills and the device's later reads of them as a race unless asking
// for the position orders them.)
TEST_F(PlaybackConcurrency, SystemDevicePlaysMoreThanALap)
{
    WaveOutDevice* system = UseSystemDevice();
    module = BlockModule();
    if (!StartPlayback(&module))
        GTEST_SKIP() << "no audio device";
    const uint32_t lap = uint32_t(ringFrames) * 4;
    ASSERT_TRUE(WaitFor([&] { return system->GetPosition() > lap + lap / 4; }));
    const int blocksLeft = int(system->GetPosition() / BlockBytes);
    EXPECT_TRUE(WaitFor([&] { return fills.load() >= blockCount + blocksLeft; }));
    EXPECT_TRUE(StopPlayback(&module));
}

// ---- Restarting again and again -----------------------------------------------------------

// StartPlayback on a playing module (or while another one plays) ends the running thread
// before it prefills: each prefill fills blocks 0..99 in order with no other fill between.
TEST_F(PlaybackConcurrency, RapidRestartsWhilePlaying)
{
    constexpr int Restarts = 30;
    SetWaveOutDevice(&device);
    module = BlockModule();
    other = BlockModule();
    {
        DeviceClock clock(device);
        for (int i = 0; i < Restarts; ++i) {
            XmModule* next = i % 3 == 2 ? &other : &module;
            const int before = fills.load(std::memory_order_acquire);
            ASSERT_TRUE(StartPlayback(next));
            ASSERT_TRUE(PlaybackRunning());
            ASSERT_EQ(currentModule, next);
            ASSERT_EQ(device.opens - device.closes, 1);
            // The old thread's last fills, the prefill, then perhaps the new thread's first.
            const int end = std::min(fills.load(std::memory_order_acquire), MaxFills);
            int prefill = before;
            while (prefill < end && !filledOnMain[prefill])
                ++prefill;
            ASSERT_LE(prefill + blockCount, end) << "restart " << i;
            for (int b = 0; b < blockCount; ++b) {
                ASSERT_TRUE(filledOnMain[prefill + b]) << "restart " << i << ", block " << b;
                ASSERT_EQ(filledBlocks[prefill + b].load(), b) << "restart " << i;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(i % 4));
        }
    }
    EXPECT_TRUE(StopPlayback(&module));
    EXPECT_EQ(device.opens, Restarts);
    EXPECT_EQ(device.closes, Restarts);
    EXPECT_FALSE(PlaybackRunning());
}

}  // namespace
