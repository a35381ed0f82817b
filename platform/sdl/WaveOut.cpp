// The wave-out device on SDL audio: 16-bit stereo, plays the PCM ring in a loop.
#include "platform/WaveOutDevice.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

constexpr Uint16 CallbackFrames = 1024;
constexpr Uint8 OutputChannels = 2;

// SDL pulls audio from its own thread through the callback, which copies from the ring,
// wrapping at its end, and counts the bytes it has handed over.
class CSdlWaveOut final : public WaveOutDevice {
public:
    bool Open(int rate) override
    {
        Close();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        SDL_AudioSpec want{};
        want.freq = rate;
        want.format = AUDIO_S16SYS;
        want.channels = OutputChannels;
        want.samples = CallbackFrames;
        want.callback = Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        ring = nullptr;
        played = 0;
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts if the device differs
        if (device == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        return true;
    }

    void Write(const int16_t* pcm, uint32_t bytes) override
    {
        if (device == 0)
            return;
        SDL_LockAudioDevice(device);
        ring = reinterpret_cast<const Uint8*>(pcm);
        ringBytes = bytes;
        readPosition = 0;
        SDL_UnlockAudioDevice(device);
        SDL_PauseAudioDevice(device, 0);
    }

    // Read under the audio lock: the blocks the caller refilled before asking are then
    // ordered before the callback's later reads of them.
    uint32_t GetPosition() override
    {
        if (device == 0)
            return played.load(std::memory_order_acquire);
        SDL_LockAudioDevice(device);
        const uint32_t position = played.load(std::memory_order_acquire);
        SDL_UnlockAudioDevice(device);
        return position;
    }

    void Reset() override
    {
        if (device == 0)
            return;
        SDL_PauseAudioDevice(device, 1);
        SDL_LockAudioDevice(device);
        ring = nullptr;
        SDL_UnlockAudioDevice(device);
    }

    void Close() override
    {
        if (device == 0)
            return;
        SDL_CloseAudioDevice(device);
        device = 0;
        ring = nullptr;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

private:
    static void SDLCALL Callback(void* userdata, Uint8* stream, int length)
    {
        auto* self = static_cast<CSdlWaveOut*>(userdata);
        if (!self->ring || self->ringBytes == 0) {
            memset(stream, 0, size_t(length));
            return;
        }
        uint32_t left = uint32_t(length);
        while (left > 0) {
            const uint32_t n = std::min(left, self->ringBytes - self->readPosition);
            memcpy(stream, self->ring + self->readPosition, n);
            stream += n;
            left -= n;
            self->readPosition += n;
            if (self->readPosition == self->ringBytes)
                self->readPosition = 0;
        }
        // Counted after the copy: the playback thread never rewrites what is being read.
        self->played.fetch_add(uint32_t(length), std::memory_order_release);
    }

    SDL_AudioDeviceID device = 0;
    const Uint8* ring = nullptr;  // ring, ringBytes and readPosition: under the audio lock
    uint32_t ringBytes = 0;
    uint32_t readPosition = 0;
    std::atomic<uint32_t> played{0};
};

}  // namespace

WaveOutDevice* GetSystemWaveOutDevice()
{
    static CSdlWaveOut device;
    return &device;
}
