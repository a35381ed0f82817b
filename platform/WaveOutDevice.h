// The audio device the player's playback thread feeds: it plays one looping ring of 16-bit
// stereo PCM over and over and counts the bytes it has played. Each backend implements it on
// its system's audio output.
#pragma once
#include <cstdint>

class WaveOutDevice {
public:
    virtual ~WaveOutDevice() = default;
    // Opens the device for 16-bit stereo at rate frames per second; false when it cannot.
    virtual bool Open(int rate) = 0;
    // Starts playing the ring of bytes bytes in a loop, from its first byte.
    virtual void Write(const int16_t* ring, uint32_t bytes) = 0;
    // Bytes played since Open; wraps at 2^32.
    virtual uint32_t GetPosition() = 0;
    // Stops playing: the device no longer reads the ring.
    virtual void Reset() = 0;
    // True when the system refused to stop the device or to give the ring back, so that it
    // may still read it: the ring must then stay allocated.
    virtual bool HoldsRing() const { return false; }
    virtual void Close() = 0;
};

// The system's default audio output; hand it to SetWaveOutDevice (music/Output.h) before
// playback starts.
WaveOutDevice* GetSystemWaveOutDevice();
