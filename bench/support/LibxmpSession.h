// libxmp as a peer: one song loaded into it and playing, used only through its public API,
// as a black box. Everything it set up is released when the session ends.
#pragma once
#include <cstdint>
#include <vector>

#include <xmp.h>

class CLibxmpSession {
public:
    // Loads the song and starts it at rate frames per second: 16-bit stereo, linear interpolation.
    CLibxmpSession(const std::vector<uint8_t>& song, int32_t rate);
    ~CLibxmpSession();
    CLibxmpSession(const CLibxmpSession&) = delete;
    CLibxmpSession& operator=(const CLibxmpSession&) = delete;

    // False when libxmp could not load or start the song; then nothing else may be called.
    bool Started() const { return started; }
    // libxmp narrows the stereo image by default; this widens it to full separation.
    void SetFullSeparation();
    // The next frames into pcm, interleaved left, right. The song loops forever, so that
    // exactly frames are played whatever its length. False when libxmp fails.
    bool Play(int16_t* pcm, int32_t frames);

private:
    xmp_context context;
    bool loaded = false, started = false;
};
