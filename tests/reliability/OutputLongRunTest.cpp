// Hours of device time through the playback thread's polling round, past the wrap of the
// device's 32-bit byte counter: every ring block is refilled once per lap, in order, only
// after the device has finished it and before it comes round again.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "assets/Assets.h"
#include "music/Loader.h"
#include "music/MemStream.h"
#include "music/Mixer.h"
#include "music/OfflineRender.h"
#include "music/Output.h"
#include "tests/support/PlaybackSupport.h"
#include "tests/support/SanitizerBuild.h"

namespace {

constexpr uint64_t BytesPerFrame = 4;
constexpr uint64_t DeviceBytesPerSecond = 44100 * BytesPerFrame;
constexpr uint64_t CounterWrap = uint64_t(1) << 32;
constexpr uint64_t RingBytes = 100 * uint64_t(BlockBytes);

// Seven and a quarter hours: past the wrap at about 6.76 hours. The thread sanitizer makes
// every mixed frame slow and this test runs on one thread, so there it plays 20 minutes.
constexpr uint64_t RunBytes = (SanitizedForThreads ? 20 * 60 : 7 * 3600 + 15 * 60) * DeviceBytesPerSecond;

// How far the device moves between two polling rounds, in turn: one frame, less than a
// block, about one block, several blocks, and one block short of the whole ring (the most
// the thread may fall behind without losing a lap).
constexpr uint64_t Steps[]
    = {4, 1000, BlockBytes - 4, BlockBytes, 3 * BlockBytes + 17, 40 * BlockBytes + 123, RingBytes - BlockBytes};

// The device as the test sees it: bytes played since it opened, without the wrap.
uint64_t deviceBytes = 0;
bool prefilling = true;
uint64_t fills = 0;  // FillBlock calls, the prefill included
uint64_t faults = 0;
std::string firstFault;

// Fill n writes the ring's share of block n of the song: it must go to ring block
// n mod blockCount (no block skipped), and, once the device runs, the device must be past
// block n - blockCount (the lap being overwritten) and not yet at block n.
void CheckFill(XmModule* module)
{
    module->samplesPerTick = blockFrames;  // one tick per block: called once per FillBlock, at its start
    const uint64_t n = fills++;
    const uint64_t playing = deviceBytes / BlockBytes;
    const bool inOrder = uint64_t(fillIndex) == n % uint64_t(blockCount);
    const bool betweenLaps = prefilling ? playing == 0 : playing < n && n < playing + uint64_t(blockCount);
    if (inOrder && betweenLaps)
        return;
    if (faults++ == 0) {
        std::ostringstream text;
        text << "fill " << n << " wrote ring block " << fillIndex << " with the device at " << deviceBytes
             << " bytes (block " << playing << ")";
        firstFault = text.str();
    }
}

TEST(PlaybackLongRun, SevenHoursOfPollingRefillEveryBlockOnceBehindThePlayPosition)
{
    XmModule module{};
    module.tickHandler = CheckFill;
    module.initialSpeed = 6;
    module.initialBpm = 125;
    module.initialGlobalVolume = 64;
    ASSERT_TRUE(StartOfflineRender(&module, PlaybackRate));  // the ring and the player, without a device
    ASSERT_EQ(uint64_t(blockFrames) * BytesPerFrame, BlockBytes);
    ASSERT_EQ(uint64_t(ringFrames) * BytesPerFrame, RingBytes);

    deviceBytes = 0;
    prefilling = true;
    fills = 0;
    faults = 0;
    do
        FillBlock();  // the prefill of StartPlayback
    while (fillIndex != 0);
    prefilling = false;

    uint64_t polls = 0;
    bool wrapVisited = false;
    while (deviceBytes < RunBytes) {
        uint64_t next = deviceBytes + Steps[polls % std::size(Steps)];
        // Poll once exactly where the counter wraps to 0.
        if (!wrapVisited && next >= CounterWrap) {
            next = CounterWrap;
            wrapVisited = true;
        }
        deviceBytes = next;
        RefillPlayedBlocks(uint32_t(deviceBytes));
        ++polls;
        // Each round catches up exactly: every block the device has left is filled again.
        if (fills != deviceBytes / BlockBytes + uint64_t(blockCount)) {
            ADD_FAILURE() << "after the poll at " << deviceBytes << " bytes: " << fills << " fills";
            break;
        }
    }
    StopOfflineRender();

    EXPECT_EQ(faults, 0u) << firstFault;
    EXPECT_TRUE(wrapVisited || SanitizedForThreads);
    EXPECT_GE(deviceBytes, RunBytes);
}

// After the ring is gone a polling round has nothing to fill and must not wait for one.
TEST(PlaybackLongRun, PollingWithoutARingDoesNothing)
{
    XmModule module{};
    module.tickHandler = CheckFill;
    module.initialBpm = 125;
    ASSERT_TRUE(StartOfflineRender(&module, PlaybackRate));
    StopOfflineRender();
    fills = 0;
    RefillPlayedBlocks(uint32_t(10 * BlockBytes));
    EXPECT_EQ(fills, 0u);
}

// The built-in song through the polling round at the given device readings, after the
// prefill: the ring after each reading in goodReadings (readings before it may be glitches).
std::vector<std::vector<int16_t>> RingsAfterReadings(const std::vector<uint32_t>& readings,
                                                     const std::vector<bool>& good)
{
    std::vector<std::vector<int16_t>> rings;
    XmModule* song = LoadModuleFromMemory(SongModule().data, int32_t(SongModule().size));
    if (!song || !StartOfflineRender(song, PlaybackRate))
        return rings;
    do
        FillBlock();
    while (fillIndex != 0);
    for (size_t i = 0; i < readings.size(); ++i) {
        RefillPlayedBlocks(readings[i]);
        if (good[i])
            rings.emplace_back(pcmRing, pcmRing + 2 * size_t(ringFrames));
    }
    StopOfflineRender();
    FreeModule(song);
    return rings;
}

// A failed reading (0), a reading one byte behind the last and the counter's wrap leave the
// ring exactly as an uninterrupted run of the same good readings leaves it.
TEST(PlaybackLongRun, BackwardReadingsLeaveTheRingAsAnUninterruptedRun)
{
    // Each step forward is below 2^31 bytes; the last two cross the wrap.
    const std::vector<uint32_t> good
        = {3 * BlockBytes + 5, 10 * BlockBytes, 0x7FFFFF00u, 0xFFFFF000u, 0x800u, 30 * BlockBytes + 7};
    std::vector<uint32_t> glitched;
    std::vector<bool> isGood;
    for (uint32_t reading : good) {
        glitched.insert(glitched.end(), {reading, 0, reading - 1});
        isGood.insert(isGood.end(), {true, false, false});
    }
    const auto expected = RingsAfterReadings(good, std::vector<bool>(good.size(), true));
    const auto rings = RingsAfterReadings(glitched, isGood);
    ASSERT_EQ(expected.size(), good.size());
    ASSERT_EQ(rings.size(), good.size());
    for (size_t i = 0; i < good.size(); ++i)
        EXPECT_TRUE(rings[i] == expected[i]) << "the ring differs after the reading " << good[i];
}

}  // namespace
