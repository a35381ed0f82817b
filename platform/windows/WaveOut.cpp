// The wave-out device on Windows multimedia: the default device plays one prepared header
// over the whole PCM ring in an endless loop and reports its position in bytes.
#include "platform/WaveOutDevice.h"

#include <cstring>

#include "platform/windows/WaveOutCalls.h"

WaveOutCalls waveOutCalls = {waveOutOpen,  waveOutPrepareHeader,   waveOutWrite, waveOutGetPosition,
                             waveOutReset, waveOutUnprepareHeader, waveOutClose};

namespace {

constexpr WORD OutputChannels = 2;
constexpr WORD BitsPerSample = 16;
constexpr WORD BytesPerFrame = OutputChannels * BitsPerSample / 8;
constexpr DWORD LoopForever = 0xFFFFFFFF;

class CWinWaveOut final : public WaveOutDevice {
public:
    bool Open(int rate) override
    {
        Close();
        if (device)
            return false;  // the earlier device still holds the header and its ring
        WAVEFORMATEX format;
        std::memset(&format, 0, sizeof format);
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = OutputChannels;
        format.nSamplesPerSec = static_cast<DWORD>(rate);
        format.nAvgBytesPerSec = static_cast<DWORD>(rate) * BytesPerFrame;
        format.nBlockAlign = BytesPerFrame;
        format.wBitsPerSample = BitsPerSample;
        format.cbSize = 0;
        if (waveOutCalls.open(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
            device = nullptr;
            return false;
        }
        lastPosition = 0;
        return true;
    }

    // One header over the whole ring, looped endlessly: the device never runs dry.
    void Write(const int16_t* ring, uint32_t bytes) override
    {
        if (!device)
            return;
        std::memset(&header, 0, sizeof header);
        header.lpData = reinterpret_cast<LPSTR>(const_cast<int16_t*>(ring));
        header.dwBufferLength = bytes;
        header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
        header.dwLoops = LoopForever;
        prepared = waveOutCalls.prepareHeader(device, &header, sizeof header) == MMSYSERR_NOERROR;
        if (prepared)
            waveOutCalls.write(device, &header, sizeof header);
    }

    uint32_t GetPosition() override
    {
        if (!device)
            return 0;
        MMTIME time;
        std::memset(&time, 0, sizeof time);
        time.wType = TIME_BYTES;
        // A failed reading gives the last good one: 0 would read as a step back.
        if (waveOutCalls.getPosition(device, &time, sizeof time) != MMSYSERR_NOERROR)
            return lastPosition;
        // A driver may answer in another unit; samples convert exactly.
        if (time.wType == TIME_SAMPLES)
            lastPosition = time.u.sample * BytesPerFrame;
        else if (time.wType == TIME_BYTES)
            lastPosition = time.u.cb;
        return lastPosition;
    }

    // Stops the device and takes the ring back from it, so the caller may free it. When the
    // system refuses either step the header stays prepared: the device may still read the ring.
    void Reset() override
    {
        if (!device || waveOutCalls.reset(device) != MMSYSERR_NOERROR)
            return;
        if (prepared && waveOutCalls.unprepareHeader(device, &header, sizeof header) == MMSYSERR_NOERROR)
            prepared = false;
    }

    bool HoldsRing() const override { return prepared; }

    // A device that still holds the ring is not closed (closing fails while a header is
    // prepared): it keeps its handle, and the next Close or Open asks the system again.
    void Close() override
    {
        if (!device)
            return;
        Reset();
        if (prepared)
            return;
        waveOutCalls.close(device);
        device = nullptr;
    }

private:
    HWAVEOUT device = nullptr;
    WAVEHDR header{};
    bool prepared = false;
    uint32_t lastPosition = 0;  // the last position the device reported
};

}  // namespace

WaveOutDevice* GetSystemWaveOutDevice()
{
    static CWinWaveOut device;
    return &device;
}
