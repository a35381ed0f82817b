// The wave-out device on Web Audio: the page plays the ring in a loop and counts the bytes it
// has taken (PageSound.js).
#include "platform/WaveOutDevice.h"
#include "platform/web/PageServices.h"

namespace {

class CWebWaveOut final : public WaveOutDevice {
public:
    bool Open(int rate) override
    {
        Close();
        open = PageAudioOpen(rate) != 0;
        return open;
    }
    void Write(const int16_t* ring, uint32_t bytes) override
    {
        if (open)
            PageAudioWrite(ring, bytes);
    }
    uint32_t GetPosition() override { return open ? PageAudioPosition() : 0; }
    void Reset() override
    {
        if (open)
            PageAudioReset();
    }
    void Close() override
    {
        if (open)
            PageAudioClose();
        open = false;
    }

private:
    bool open = false;
};

}  // namespace

WaveOutDevice* GetSystemWaveOutDevice()
{
    static CWebWaveOut device;
    return &device;
}
