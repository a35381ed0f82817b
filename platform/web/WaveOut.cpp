// The wave-out device on Web Audio: the page plays the ring in a loop and counts the bytes it
// has taken (PageServices.js).
#include "platform/WaveOutDevice.h"
#include "platform/web/PageServices.h"

namespace {

class CWebWaveOut final : public WaveOutDevice {
public:
    bool Open(int rate) override
    {
        Close();
        open = quill_audio_open(rate) != 0;
        return open;
    }
    void Write(const int16_t* ring, uint32_t bytes) override
    {
        if (open)
            quill_audio_write(ring, bytes);
    }
    uint32_t GetPosition() override { return open ? quill_audio_position() : 0; }
    void Reset() override
    {
        if (open)
            quill_audio_reset();
    }
    void Close() override
    {
        if (open)
            quill_audio_close();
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
