// The Windows wave-out device over a table of calls of the test's own: every path of the
// device, including those Wine never takes (a refused reset or unprepare, positions reported in
// samples), with the handles it opens and closes counted.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "platform/WaveOutDevice.h"
#include "platform/windows/WaveOutCalls.h"

namespace {

constexpr int Rate = 44100;
constexpr uint32_t BytesPerFrame = 4;  // 16-bit stereo

// What the fake system did and how it answers.
struct FakeSystem {
    std::set<HWAVEOUT> open;  // handles opened and not yet closed
    int opens = 0;
    int writes = 0;
    bool refuseReset = false;
    bool refuseUnprepare = false;
    UINT positionType = TIME_BYTES;  // the unit the position is answered in
    DWORD positionValue = 0;
    MMRESULT positionResult = MMSYSERR_NOERROR;
    WAVEFORMATEX format{};
    const WAVEHDR* prepared = nullptr;
} fake;

uintptr_t nextHandle = 0x100;

MMRESULT WINAPI FakeOpen(LPHWAVEOUT out, UINT, LPCWAVEFORMATEX format, DWORD_PTR, DWORD_PTR, DWORD)
{
    *out = reinterpret_cast<HWAVEOUT>(nextHandle++);
    fake.open.insert(*out);
    fake.opens++;
    fake.format = *format;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI FakePrepare(HWAVEOUT, LPWAVEHDR header, UINT)
{
    fake.prepared = header;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI FakeWrite(HWAVEOUT, LPWAVEHDR header, UINT)
{
    fake.writes++;
    return header == fake.prepared ? MMSYSERR_NOERROR : WAVERR_UNPREPARED;
}

MMRESULT WINAPI FakePosition(HWAVEOUT, LPMMTIME time, UINT)
{
    if (fake.positionResult != MMSYSERR_NOERROR)
        return fake.positionResult;
    // A driver answers in its own unit when it lacks the one asked for.
    time->wType = fake.positionType;
    if (fake.positionType == TIME_SAMPLES)
        time->u.sample = fake.positionValue;
    else if (fake.positionType == TIME_BYTES)
        time->u.cb = fake.positionValue;
    else
        time->u.ms = fake.positionValue;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI FakeReset(HWAVEOUT)
{
    return fake.refuseReset ? MMSYSERR_ERROR : MMSYSERR_NOERROR;
}

MMRESULT WINAPI FakeUnprepare(HWAVEOUT, LPWAVEHDR header, UINT)
{
    if (fake.refuseUnprepare)
        return WAVERR_STILLPLAYING;
    if (header == fake.prepared)
        fake.prepared = nullptr;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI FakeClose(HWAVEOUT handle)
{
    if (fake.prepared)
        return WAVERR_STILLPLAYING;  // as the system: not while a header is prepared
    fake.open.erase(handle);
    return MMSYSERR_NOERROR;
}

class WaveOutCallsTest : public testing::Test {
protected:
    void SetUp() override
    {
        saved = waveOutCalls;
        waveOutCalls = {FakeOpen, FakePrepare, FakeWrite, FakePosition, FakeReset, FakeUnprepare, FakeClose};
        fake = FakeSystem{};
    }

    void TearDown() override
    {
        // A device left holding the ring gives it back, so the next test starts with none.
        fake.refuseReset = fake.refuseUnprepare = false;
        device->Close();
        waveOutCalls = saved;
    }

    WaveOutDevice* device = GetSystemWaveOutDevice();
    int16_t ring[64] = {};
    WaveOutCalls saved{};
};

TEST_F(WaveOutCallsTest, OpensSixteenBitStereoAtTheRate)
{
    ASSERT_TRUE(device->Open(Rate));
    EXPECT_EQ(fake.format.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(fake.format.nChannels, 2);
    EXPECT_EQ(fake.format.wBitsPerSample, 16);
    EXPECT_EQ(fake.format.nSamplesPerSec, DWORD(Rate));
    EXPECT_EQ(fake.format.nBlockAlign, BytesPerFrame);
    EXPECT_EQ(fake.format.nAvgBytesPerSec, DWORD(Rate) * BytesPerFrame);
}

// A stop resets the device, takes the header back and closes the handle; the device may then
// be opened again.
TEST_F(WaveOutCallsTest, StopClosesTheHandle)
{
    for (int round = 1; round <= 2; round++) {
        ASSERT_TRUE(device->Open(Rate)) << "round " << round;
        device->Write(ring, sizeof ring);
        EXPECT_TRUE(device->HoldsRing());
        EXPECT_EQ(fake.writes, round);
        device->Reset();
        EXPECT_FALSE(device->HoldsRing());
        device->Close();
        EXPECT_TRUE(fake.open.empty()) << "round " << round << ": the handle was left open";
    }
    EXPECT_EQ(fake.opens, 2);
}

// When the system refuses to stop the device or to give the header back, the device may still
// read the ring: it keeps the ring and its handle, and no new device opens over them.
TEST_F(WaveOutCallsTest, RingHeldByARefusedStopBlocksTheNextOpen)
{
    for (bool refuseReset : {true, false}) {
        SCOPED_TRACE(refuseReset ? "reset refused" : "unprepare refused");
        fake = FakeSystem{};
        ASSERT_TRUE(device->Open(Rate));
        device->Write(ring, sizeof ring);
        (refuseReset ? fake.refuseReset : fake.refuseUnprepare) = true;
        device->Close();
        EXPECT_TRUE(device->HoldsRing());
        EXPECT_EQ(fake.open.size(), 1u) << "a handle whose header is prepared cannot be closed";
        EXPECT_FALSE(device->Open(Rate)) << "opened while an earlier device still holds the ring";
        EXPECT_EQ(fake.opens, 1);

        // Once the system gives the header back, the next open closes the first device and
        // opens a new one: no handle is lost.
        fake.refuseReset = fake.refuseUnprepare = false;
        ASSERT_TRUE(device->Open(Rate));
        EXPECT_FALSE(device->HoldsRing());
        EXPECT_EQ(fake.opens, 2);
        device->Close();
        EXPECT_TRUE(fake.open.empty());
    }
}

// Bytes played, whatever unit the driver answers in; a failed or unusable answer repeats the
// last good position (0 would read as a step back).
TEST_F(WaveOutCallsTest, PositionIsInBytesWhateverTheDriverAnswersIn)
{
    struct Case {
        UINT type;
        DWORD value;
        MMRESULT result;
        uint32_t expected;
        const char* why;
    };
    const Case cases[] = {
        {TIME_BYTES, 4000, MMSYSERR_NOERROR, 4000, "bytes as they are"},
        {TIME_SAMPLES, 1500, MMSYSERR_NOERROR, 6000, "samples are frames of four bytes"},
        {TIME_SAMPLES, 0x40000000, MMSYSERR_NOERROR, 0, "samples wrap as bytes do, at 2^32 bytes"},
        {TIME_BYTES, 8000, MMSYSERR_NOERROR, 8000, "bytes again"},
        {TIME_MS, 500, MMSYSERR_NOERROR, 8000, "milliseconds are not used: the last position"},
        {TIME_BYTES, 9000, MMSYSERR_INVALHANDLE, 8000, "a failed reading: the last position"},
    };
    ASSERT_TRUE(device->Open(Rate));
    for (const Case& c : cases) {
        fake.positionType = c.type;
        fake.positionValue = c.value;
        fake.positionResult = c.result;
        EXPECT_EQ(device->GetPosition(), c.expected) << c.why;
    }
}

TEST_F(WaveOutCallsTest, ClosedDeviceIsHarmless)
{
    device->Close();
    device->Write(ring, sizeof ring);
    device->Reset();
    EXPECT_EQ(device->GetPosition(), 0u);
    EXPECT_EQ(fake.writes, 0);
    EXPECT_FALSE(device->HoldsRing());
}

}  // namespace
