// The wave-out device on SDL audio: 16-bit stereo, plays the PCM ring in a loop. When the
// system's output goes (unplugged, or the sound server's last output removed), SDL stops the
// device; it is then closed and the default device opened in its place, which goes on from
// the same place in the ring.
#include "platform/WaveOutDevice.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace {

constexpr Uint16 CallbackFrames = 1024;
constexpr Uint8 OutputChannels = 2;
// While no device opens after ours went, another is tried this often.
constexpr Uint32 ReopenIntervalMs = 250;

// SDL pulls audio from its own thread through the callback, which copies from the ring,
// wrapping at its end, and counts the bytes it has handed over.
class CSdlWaveOut final : public WaveOutDevice {
public:
    bool Open(int rate) override
    {
        Close();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        ring = nullptr;
        playing = false;
        played = 0;
        openRate = rate;
        device = OpenDefault();
        if (device == 0) {
            Close();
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
        playing = true;
        SDL_PauseAudioDevice(device, 0);
    }

    // Read under the audio lock: the blocks the caller refilled before asking are then
    // ordered before the callback's later reads of them. The playback thread asks every few
    // milliseconds, so this is also where a device that went is replaced (under a lock of its
    // own: others may ask too).
    uint32_t GetPosition() override
    {
        std::lock_guard<std::mutex> hold(positionLock);
        ReopenIfLost();
        if (device == 0)
            return played.load(std::memory_order_acquire);
        SDL_LockAudioDevice(device);
        const uint32_t position = played.load(std::memory_order_acquire);
        SDL_UnlockAudioDevice(device);
        return position;
    }

    void Reset() override
    {
        playing = false;
        if (device == 0) {
            ring = nullptr;
            return;
        }
        SDL_PauseAudioDevice(device, 1);
        SDL_LockAudioDevice(device);
        ring = nullptr;
        SDL_UnlockAudioDevice(device);
    }

    void Close() override
    {
        if (openRate == 0)
            return;
        if (device != 0)
            SDL_CloseAudioDevice(device);
        device = 0;
        openRate = 0;
        ring = nullptr;
        playing = false;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

private:
    // The default device, paused; 0 when none opens.
    SDL_AudioDeviceID OpenDefault()
    {
        SDL_AudioSpec want{};
        want.freq = openRate;
        want.format = AUDIO_S16SYS;
        want.channels = OutputChannels;
        want.samples = CallbackFrames;
        want.callback = Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts if the device differs
    }

    // A device that went stays stopped for good. The ring, its read position and the byte
    // count stay as they are, so the next device plays on from the first byte the last one
    // did not take: the song waits while there is no sound rather than going on unheard.
    void ReopenIfLost()
    {
        if (openRate == 0)
            return;
        if (device != 0) {
            if (SDL_GetAudioDeviceStatus(device) != SDL_AUDIO_STOPPED)
                return;
            SDL_CloseAudioDevice(device);
            device = 0;
            nextReopen = SDL_GetTicks();
        }
        if (!SDL_TICKS_PASSED(SDL_GetTicks(), nextReopen))
            return;
        const SDL_AudioDeviceID reopened = OpenDefault();
        if (reopened == 0) {
            nextReopen = SDL_GetTicks() + ReopenIntervalMs;
            return;
        }
        device = reopened;
        if (playing)
            SDL_PauseAudioDevice(device, 0);
    }

    static void SDLCALL Callback(void* userdata, Uint8* stream, int length)
    {
        auto* self = static_cast<CSdlWaveOut*>(userdata);
        // SDL goes on calling a device that went, at its pace, into nowhere: the ring waits
        // for the device that replaces it.
        if (!self->ring || self->ringBytes == 0 || SDL_GetAudioDeviceStatus(self->device) == SDL_AUDIO_STOPPED) {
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

    // Written only while the callback cannot run (before the device it names is started, and
    // after the one it named is closed); atomic because the callback reads it unlocked.
    std::atomic<SDL_AudioDeviceID> device{0};
    std::mutex positionLock;      // GetPosition's: it may replace the device
    int openRate = 0;             // nonzero from Open to Close
    bool playing = false;         // between Write and Reset: a device opened in between starts at once
    Uint32 nextReopen = 0;        // SDL_GetTicks when a replacement is next tried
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
