// The Windows wave-out device over a table of calls of the test's own: every path of the
// device, including those Wine never takes (a refused reset or unprepare, positions reported in
// samples, a device unplugged while it plays), with the handles it opens and closes counted.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include "platform/WaveOutDevice.h"
#include "platform/windows/WaveOutCalls.h"
#undef FreeModule  // <windows.h>'s old name for FreeLibrary, not the player's FreeModule
#include "assets/Assets.h"
#include "music/Loader.h"
#include "music/Mixer.h"
#include "music/OfflineRender.h"
#include "music/Output.h"
#include "tests/support/PlayedAudio.h"

namespace {

constexpr int Rate = 44100;
constexpr uint32_t BytesPerFrame = 4;  // 16-bit stereo
constexpr uint32_t ReopenIntervalMs = 500;

// What one handle was given to play, and how far it has played.
struct FakeHandle {
    std::deque<const WAVEHDR*> queue;  // written headers, the one playing first
    uint32_t offset = 0;               // bytes into the playing header
    uint32_t position = 0;             // bytes played
    bool gone = false;                 // its device was unplugged
    std::set<const WAVEHDR*> prepared;
};

// What the fake system did and how it answers.
struct FakeSystem {
    std::set<HWAVEOUT> open;  // handles opened and not yet closed
    std::map<HWAVEOUT, FakeHandle> handles;
    int opens = 0;
    int writes = 0;
    bool refuseReset = false;
    bool refuseUnprepare = false;
    MMRESULT prepareResult = MMSYSERR_NOERROR;
    bool simulatePosition = false;   // answer with the bytes played rather than positionValue
    UINT positionType = TIME_BYTES;  // the unit the position is answered in
    DWORD positionValue = 0;
    MMRESULT positionResult = MMSYSERR_NOERROR;
    WAVEFORMATEX format{};
    // Unplugged: no device to open, and the handles open until then are gone.
    bool unplugged = false;
    bool goneHandlesGiveBack = true;     // whether a gone handle still resets, unprepares and closes
    uint32_t now = 0;                    // the tick count
    std::vector<uint32_t> openAttempts;  // the tick count at each open
    std::vector<int16_t> played;         // every sample any handle played, in order
} fake;

uintptr_t nextHandle = 0x100;

bool Gone(HWAVEOUT handle)
{
    return fake.handles[handle].gone;
}

MMRESULT WINAPI FakeOpen(LPHWAVEOUT out, UINT, LPCWAVEFORMATEX format, DWORD_PTR, DWORD_PTR, DWORD)
{
    fake.openAttempts.push_back(fake.now);
    if (fake.unplugged)
        return MMSYSERR_BADDEVICEID;  // the mapper has no device to map to
    *out = reinterpret_cast<HWAVEOUT>(nextHandle++);
    fake.open.insert(*out);
    fake.handles[*out] = FakeHandle{};
    fake.opens++;
    fake.format = *format;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI FakePrepare(HWAVEOUT handle, LPWAVEHDR header, UINT)
{
    if (Gone(handle))
        return MMSYSERR_NODRIVER;
    if (fake.prepareResult != MMSYSERR_NOERROR)
        return fake.prepareResult;
    fake.handles[handle].prepared.insert(header);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI FakeWrite(HWAVEOUT handle, LPWAVEHDR header, UINT)
{
    fake.writes++;
    if (Gone(handle))
        return MMSYSERR_NODRIVER;
    if (!fake.handles[handle].prepared.count(header))
        return WAVERR_UNPREPARED;
    fake.handles[handle].queue.push_back(header);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI FakePosition(HWAVEOUT handle, LPMMTIME time, UINT)
{
    if (Gone(handle))
        return MMSYSERR_NODRIVER;
    if (fake.simulatePosition) {
        time->wType = TIME_BYTES;
        time->u.cb = fake.handles[handle].position;
        return MMSYSERR_NOERROR;
    }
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

MMRESULT WINAPI FakeReset(HWAVEOUT handle)
{
    if (Gone(handle) && !fake.goneHandlesGiveBack)
        return MMSYSERR_NODRIVER;
    if (fake.refuseReset)
        return MMSYSERR_ERROR;
    fake.handles[handle].queue.clear();
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI FakeUnprepare(HWAVEOUT handle, LPWAVEHDR header, UINT)
{
    if (Gone(handle) && !fake.goneHandlesGiveBack)
        return MMSYSERR_NODRIVER;
    if (fake.refuseUnprepare)
        return WAVERR_STILLPLAYING;
    fake.handles[handle].prepared.erase(header);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI FakeClose(HWAVEOUT handle)
{
    if (Gone(handle) && !fake.goneHandlesGiveBack)
        return MMSYSERR_NODRIVER;
    if (!fake.handles[handle].prepared.empty())
        return WAVERR_STILLPLAYING;  // as the system: not while a header is prepared
    fake.open.erase(handle);
    return MMSYSERR_NOERROR;
}

uint32_t FakeTicks()
{
    return fake.now;
}

// The device behind every handle still open plays frames of what it was written: each
// header in turn, the looped one over and over. Only the newest handle can be live.
void PlayFrames(uint32_t frames)
{
    for (HWAVEOUT handle : fake.open) {
        FakeHandle& h = fake.handles[handle];
        if (h.gone)
            continue;
        for (uint32_t i = 0; i < frames && !h.queue.empty(); ++i) {
            const WAVEHDR* header = h.queue.front();
            const int16_t* frame = reinterpret_cast<const int16_t*>(header->lpData + h.offset);
            fake.played.insert(fake.played.end(), frame, frame + 2);
            h.position += BytesPerFrame;
            h.offset += BytesPerFrame;
            if (h.offset == header->dwBufferLength) {
                h.offset = 0;
                if (!(header->dwFlags & WHDR_BEGINLOOP))
                    h.queue.pop_front();  // played once; the looped header plays for ever
            }
        }
    }
}

void Unplug()
{
    fake.unplugged = true;
    for (HWAVEOUT handle : fake.open)
        fake.handles[handle].gone = true;
}

class WaveOutCallsTest : public testing::Test {
protected:
    void SetUp() override
    {
        saved = waveOutCalls;
        waveOutCalls = {FakeOpen, FakePrepare, FakeWrite, FakePosition, FakeReset, FakeUnprepare, FakeClose, FakeTicks};
        fake = FakeSystem{};
    }

    void TearDown() override
    {
        // A device left holding the ring gives it back, so the next test starts with none.
        fake.refuseReset = fake.refuseUnprepare = false;
        fake.goneHandlesGiveBack = true;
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
        {TIME_BYTES, 9000, MMSYSERR_ERROR, 8000, "a failed reading: the last position"},
        {TIME_BYTES, 9000, MMSYSERR_NOMEM, 8000, "no memory for the reading: the last position"},
        {TIME_BYTES, 7000, MMSYSERR_NOERROR, 7000, "a step back is the driver's to make"},
    };
    ASSERT_TRUE(device->Open(Rate));
    for (const Case& c : cases) {
        fake.positionType = c.type;
        fake.positionValue = c.value;
        fake.positionResult = c.result;
        EXPECT_EQ(device->GetPosition(), c.expected) << c.why;
    }
}

// A header the system would not prepare is never written (writing it would hand the device a
// buffer it was not given).
TEST_F(WaveOutCallsTest, HeaderWhosePreparationFailedIsNotWritten)
{
    fake.prepareResult = MMSYSERR_NOMEM;
    ASSERT_TRUE(device->Open(Rate));
    device->Write(ring, sizeof ring);
    EXPECT_EQ(fake.writes, 0);
    EXPECT_FALSE(device->HoldsRing());
    device->Close();
    EXPECT_TRUE(fake.open.empty());
}

// The song through the player's polling round, on a device unplugged mid-song and plugged in
// again: what the devices played, one after the other, is the song without a block lost or
// repeated. The device goes right after a reading, so what it played is what it reported.
// Whether the gone handle still gives its headers back or not, a new device plays on; when it
// does not, the ring stays with it.
TEST_F(WaveOutCallsTest, LostDeviceIsReopenedAndTheStreamGoesOnWhole)
{
    for (bool givesBack : {true, false}) {
        SCOPED_TRACE(givesBack ? "the gone handle gives its headers back" : "the gone handle keeps them");
        fake = FakeSystem{};
        fake.simulatePosition = true;
        fake.goneHandlesGiveBack = givesBack;
        XmModule* song = LoadModuleFromMemory(SongModule().data, int32_t(SongModule().size));
        ASSERT_NE(song, nullptr);
        ASSERT_TRUE(StartOfflineRender(song, PlaybackRate));  // the ring and the player, without a thread
        do
            FillBlock();  // the prefill of StartPlayback
        while (fillIndex != 0);
        const uint32_t lapFrames = uint32_t(ringFrames);
        ASSERT_TRUE(device->Open(Rate));
        device->Write(pcmRing, lapFrames * BytesPerFrame);

        // Steps of 1000 frames, a poll after each, a tick count 5 ms on.
        auto play = [&](uint32_t frames) {
            for (uint32_t done = 0; done < frames; done += 1000) {
                PlayFrames(1000);
                fake.now += 5;
                RefillPlayedBlocks(device->GetPosition());
            }
        };
        play(lapFrames + lapFrames / 3 + 617);  // more than a lap, ending inside a block
        const size_t playedBeforeLoss = fake.played.size();
        Unplug();
        play(200 * 1000);  // a second without a device: nothing plays, nothing is refilled
        EXPECT_EQ(fake.played.size(), playedBeforeLoss);
        EXPECT_EQ(fake.opens, 1);
        fake.unplugged = false;
        play(100 * 1000);  // the device comes back, and is opened again within the interval
        EXPECT_EQ(fake.opens, 2);
        play(2 * lapFrames);
        device->Reset();
        EXPECT_EQ(device->HoldsRing(), !givesBack);
        device->Close();
        EXPECT_EQ(fake.open.size(), givesBack ? 0u : 1u) << "the gone handle, when it would not close";
        StopOfflineRender();
        FreeModule(song);

        ASSERT_GT(fake.played.size() / 2, playedBeforeLoss / 2 + 2 * lapFrames) << "two laps after the loss";
        const playedaudio::Comparison c = playedaudio::CompareWithSongRender(fake.played);
        ASSERT_TRUE(c.songRendered);
        EXPECT_EQ(c.leadFrames, 0u);
        EXPECT_EQ(c.comparedFrames, fake.played.size() / 2);
        EXPECT_EQ(c.mismatches, 0u) << "first frame unlike the song: " << c.firstMismatch << " of " << c.comparedFrames
                                    << "; the device went at " << playedBeforeLoss / 2;

        // The next start opens a device of its own, and holds no ring until it is given one.
        ASSERT_TRUE(device->Open(Rate));
        EXPECT_FALSE(device->HoldsRing());
        device->Close();
    }
}

// While no device can be opened the device asks once at the loss and then once every interval,
// however often it is polled; a position reading meanwhile stays where the lost device stopped.
TEST_F(WaveOutCallsTest, ReopeningIsPacedWhileNoDeviceExists)
{
    fake.positionValue = 4000;
    ASSERT_TRUE(device->Open(Rate));
    device->Write(ring, sizeof ring);
    EXPECT_EQ(device->GetPosition(), 4000u);
    fake.now = 1000;
    Unplug();
    for (; fake.now <= 3000; fake.now += 5)
        EXPECT_EQ(device->GetPosition(), 4000u);
    const std::vector<uint32_t> expected = {0, 1000, 1500, 2000, 2500, 3000};
    EXPECT_EQ(fake.openAttempts, expected);

    // A device that is gone again as soon as it is written to waits its turn too.
    fake.unplugged = false;
    fake.prepareResult = MMSYSERR_NODRIVER;
    for (; fake.now <= 4000; fake.now += 5)
        device->GetPosition();
    EXPECT_EQ(fake.openAttempts.size(), expected.size() + 2) << "at 3500 and 4000";
    EXPECT_TRUE(fake.open.empty()) << "each device that went at once was closed";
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
