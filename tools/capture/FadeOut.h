#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The end of a recording faded to black and to silence together: over its last fadeFrames
// frames (of frames in all) the picture, and over its last fadeSoundFrames stereo frames the sound,
// scale down linearly to exactly zero at the end.

// The picture's level (0..1) for frame index of frames: 1 before the fade, 0 on the last frame.
double PictureLevel(size_t index, size_t frames, size_t fadeFrames);
void FadePicture(std::vector<uint8_t>& rgb, double level);
// Fades the last fadeSoundFrames frames of interleaved stereo pcm.
void FadeSound(std::vector<int16_t>& pcm, size_t fadeSoundFrames);
