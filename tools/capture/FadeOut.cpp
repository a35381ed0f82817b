/*
 * Scales the last picture frames and stereo samples linearly, reaching zero on the final one.
 */
#include "tools/capture/FadeOut.h"

#include <algorithm>
#include <cmath>

double PictureLevel(size_t index, size_t frames, size_t fadeFrames)
{
    if (fadeFrames == 0 || index + fadeFrames < frames)
        return 1.0;
    // With 10 frames and a fade of 4, frames 6 to 9 get 0.75, 0.5, 0.25 and 0.
    const size_t left = frames - 1 - std::min(index, frames - 1);  // frames after this one
    return double(left) / double(fadeFrames);
}

void FadePicture(std::vector<uint8_t>& rgb, double level)
{
    if (level >= 1.0)
        return;
    for (uint8_t& c : rgb)
        c = uint8_t(std::lround(c * level));
}

void FadeSound(std::vector<int16_t>& pcm, size_t fadeSoundFrames)
{
    const size_t frames = pcm.size() / 2;
    // Without this cap a fade longer than the track would wrap the unsigned start index.
    fadeSoundFrames = std::min(fadeSoundFrames, frames);
    for (size_t n = frames - fadeSoundFrames; n < frames; ++n) {
        const double level = double(frames - 1 - n) / double(fadeSoundFrames);
        for (size_t c = 0; c < 2; ++c)
            pcm[2 * n + c] = int16_t(std::lround(pcm[2 * n + c] * level));
    }
}
