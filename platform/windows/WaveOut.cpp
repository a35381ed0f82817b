// The wave-out device on Windows multimedia: the default device plays one prepared header
// over the whole PCM ring in an endless loop and reports its position in bytes. A device that
// says it is gone (a headset unplugged) is let go, and the default device is opened again,
// at most every ReopenIntervalMs, to play on from the byte where the lost one stopped.
#include "platform/WaveOutDevice.h"

#include <cstring>

#include "platform/Ticks.h"
#include "platform/windows/WaveOutCalls.h"

WaveOutCalls waveOutCalls = {waveOutOpen,  waveOutPrepareHeader,   waveOutWrite, waveOutGetPosition,
                             waveOutReset, waveOutUnprepareHeader, waveOutClose, platform::GetTickCount};

namespace {

constexpr WORD OutputChannels = 2;
constexpr WORD BitsPerSample = 16;
constexpr WORD BytesPerFrame = OutputChannels * BitsPerSample / 8;
constexpr DWORD LoopForever = 0xFFFFFFFF;
constexpr uint32_t ReopenIntervalMs = 500;

// The answers that say the device behind the handle is no more: its driver went with it
// (NODRIVER), its id no longer exists (BADDEVICEID), or the system has dropped the handle
// (INVALHANDLE). Nothing further can be done with that handle. A shortage of memory, an
// unexplained error or a header's fault leaves the device in place: the next reading asks again.
bool DeviceGone(MMRESULT result)
{
    return result == MMSYSERR_NODRIVER || result == MMSYSERR_BADDEVICEID || result == MMSYSERR_INVALHANDLE;
}

// The headers one device was given: the rest of the ring from where play starts (when that is
// not the ring's first byte), then the whole ring looped endlessly.
struct Headers {
    WAVEHDR lead;
    WAVEHDR loop;
    bool leadPrepared;
    bool loopPrepared;
};

class CWinWaveOut final : public WaveOutDevice {
public:
    bool Open(int rate) override
    {
        Close();
        if (device)
            return false;  // the earlier device still holds the header and its ring
        std::memset(&format, 0, sizeof format);
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = OutputChannels;
        format.nSamplesPerSec = static_cast<DWORD>(rate);
        format.nAvgBytesPerSec = static_cast<DWORD>(rate) * BytesPerFrame;
        format.nBlockAlign = BytesPerFrame;
        format.wBitsPerSample = BitsPerSample;
        format.cbSize = 0;
        if (!OpenDefault())
            return false;
        ring = nullptr;
        ringBytes = 0;
        streamBytes = 0;
        abandonedRing = false;  // the stop before this open has seen it and left that ring alone
        return true;
    }

    void Write(const int16_t* samples, uint32_t bytes) override
    {
        if (!device)
            return;
        ring = reinterpret_cast<LPSTR>(const_cast<int16_t*>(samples));
        ringBytes = bytes;
        if (DeviceGone(Play(0)))
            LoseDevice(true);
    }

    // Bytes the stream has played, on whichever device: a reopened device's count goes on
    // from the lost one's.
    uint32_t GetPosition() override
    {
        if (!device && !lost)
            return 0;  // closed
        if (device && !lost) {
            MMTIME time;
            std::memset(&time, 0, sizeof time);
            time.wType = TIME_BYTES;
            const MMRESULT result = waveOutCalls.getPosition(device, &time, sizeof time);
            if (DeviceGone(result)) {
                LoseDevice(true);
            } else {
                // A failed reading, or one in a unit not used, gives the last good one: 0 would
                // read as a step back. Samples convert exactly.
                if (result == MMSYSERR_NOERROR && time.wType == TIME_SAMPLES)
                    Count(time.u.sample * BytesPerFrame);
                else if (result == MMSYSERR_NOERROR && time.wType == TIME_BYTES)
                    Count(time.u.cb);
                return uint32_t(streamBytes);
            }
        }
        if (lost && waveOutCalls.ticks() - lastAttempt >= ReopenIntervalMs)
            Reopen();
        return uint32_t(streamBytes);
    }

    // Stops the device and takes the ring back from it, so the caller may free it. When the
    // system refuses either step the header stays prepared: the device may still read the ring.
    void Reset() override
    {
        if (!device || waveOutCalls.reset(device) != MMSYSERR_NOERROR)
            return;
        Unprepare();
    }

    bool HoldsRing() const override { return abandonedRing || HoldsHeaders(); }

    // A device that still holds the ring is not closed (closing fails while a header is
    // prepared): it keeps its handle, and the next Close or Open asks the system again.
    void Close() override
    {
        lost = false;  // stopped: no device is wanted any more
        if (!device)
            return;
        Reset();
        if (HoldsHeaders())
            return;
        waveOutCalls.close(device);
        device = nullptr;
    }

private:
    bool OpenDefault()
    {
        if (waveOutCalls.open(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
            device = nullptr;
            return false;
        }
        deviceBytes = 0;
        return true;
    }

    // Adds the device's step since its last reading to the stream's count. A step back (a
    // driver's stale reading, or its counter wrapping) is taken as it is, so the count stays
    // the device's own plus where it started.
    void Count(uint32_t reading)
    {
        streamBytes += int64_t(int32_t(reading - deviceBytes));
        deviceBytes = reading;
    }

    // Starts the device on the ring from byte offset on: the rest of the ring once, then the
    // whole ring in a loop. A header whose preparation fails is not written.
    MMRESULT Play(uint32_t offset)
    {
        headers = new Headers{};
        MMRESULT result = MMSYSERR_NOERROR;
        if (offset > 0) {
            headers->lead.lpData = ring + offset;
            headers->lead.dwBufferLength = ringBytes - offset;
            result = Queue(headers->lead, headers->leadPrepared);
        }
        if (result == MMSYSERR_NOERROR) {
            headers->loop.lpData = ring;
            headers->loop.dwBufferLength = ringBytes;
            headers->loop.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
            headers->loop.dwLoops = LoopForever;
            result = Queue(headers->loop, headers->loopPrepared);
        }
        return result;
    }

    MMRESULT Queue(WAVEHDR& header, bool& prepared)
    {
        const MMRESULT result = waveOutCalls.prepareHeader(device, &header, sizeof header);
        if (result != MMSYSERR_NOERROR)
            return result;
        prepared = true;
        return waveOutCalls.write(device, &header, sizeof header);
    }

    bool HoldsHeaders() const { return headers && (headers->leadPrepared || headers->loopPrepared); }

    // Takes back every prepared header; once none is left, the record goes.
    void Unprepare()
    {
        if (!headers)
            return;
        if (headers->leadPrepared
            && waveOutCalls.unprepareHeader(device, &headers->lead, sizeof headers->lead) == MMSYSERR_NOERROR)
            headers->leadPrepared = false;
        if (headers->loopPrepared
            && waveOutCalls.unprepareHeader(device, &headers->loop, sizeof headers->loop) == MMSYSERR_NOERROR)
            headers->loopPrepared = false;
        if (!HoldsHeaders()) {
            delete headers;
            headers = nullptr;
        }
    }

    // The device said it is gone: it is stopped and closed as far as the system lets, and
    // forgotten. Headers it will not give back stay with it, and the ring stays allocated
    // (HoldsRing), as the device might still read them. Until a device is reopened the
    // position stays where the lost one stopped, so the player refills nothing.
    void LoseDevice(bool reopenNow)
    {
        Reset();
        if (HoldsHeaders()) {
            headers = nullptr;  // left to the lost device on purpose
            abandonedRing = true;
        } else {
            delete headers;
            headers = nullptr;
            waveOutCalls.close(device);
        }
        device = nullptr;
        lost = true;
        lastAttempt = waveOutCalls.ticks() - (reopenNow ? ReopenIntervalMs : 0);
    }

    // Opens the default device again and starts it on the ring where the stream stands.
    void Reopen()
    {
        lastAttempt = waveOutCalls.ticks();
        if (!OpenDefault())
            return;
        lost = false;
        if (ring && DeviceGone(Play(uint32_t(streamBytes % ringBytes))))
            LoseDevice(false);  // gone again at once: the next try waits its turn
    }

    HWAVEOUT device = nullptr;
    WAVEFORMATEX format{};
    Headers* headers = nullptr;  // the open device's
    LPSTR ring = nullptr;
    uint32_t ringBytes = 0;
    uint64_t streamBytes = 0;    // played since Open, over every device
    uint32_t deviceBytes = 0;    // the open device's last reading
    bool lost = false;           // a device is wanted but none is open
    uint32_t lastAttempt = 0;    // tick count of the last reopening
    bool abandonedRing = false;  // a lost device kept its headers and may read the ring
};

}  // namespace

WaveOutDevice* GetSystemWaveOutDevice()
{
    static CWinWaveOut device;
    return &device;
}
