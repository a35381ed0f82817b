// The fade-out's levels: untouched before the fade, falling a step a frame from its first frame,
// exactly zero on the last; the sound the same per stereo frame.
#include <gtest/gtest.h>

#include <vector>

#include "tools/capture/FadeOut.h"

namespace {

TEST(FadeOut, PictureLevelFallsFromTheFadesFirstFrameToZero)
{
    const struct {
        size_t index, frames, fadeFrames;
        double level;
    } cases[] = {
        {4, 10, 5, 1.0}, {5, 10, 5, 0.8}, {6, 10, 5, 0.6}, {9, 10, 5, 0.0},   {12, 10, 5, 0.0}, {8, 10, 1, 1.0},
        {9, 10, 1, 0.0}, {0, 10, 0, 1.0}, {9, 10, 0, 1.0}, {0, 10, 20, 0.45}, {0, 10, 10, 0.9}, {0, 1, 1, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(PictureLevel(c.index, c.frames, c.fadeFrames), c.level)
            << "frame " << c.index << " of " << c.frames << ", fading over " << c.fadeFrames;
}

TEST(FadeOut, PictureScalesEveryByteRounded)
{
    std::vector<uint8_t> rgb = {255, 3, 0, 100};
    FadePicture(rgb, 1.0);
    EXPECT_EQ(rgb, (std::vector<uint8_t>{255, 3, 0, 100}));
    FadePicture(rgb, 0.5);
    EXPECT_EQ(rgb, (std::vector<uint8_t>{128, 2, 0, 50}));
    FadePicture(rgb, 0.0);
    EXPECT_EQ(rgb, (std::vector<uint8_t>(4, 0)));
}

TEST(FadeOut, SoundFallsOverTheLastFramesBothChannels)
{
    const std::vector<int16_t> loud = {1000, -1000, 1000, -1000, 1000, -1000, 1000, -1000, 1000, -1000, 1000, -1000};
    std::vector<int16_t> pcm = loud;
    FadeSound(pcm, 4);
    EXPECT_EQ(pcm, (std::vector<int16_t>{1000, -1000, 1000, -1000, 750, -750, 500, -500, 250, -250, 0, 0}));
    pcm = loud;
    FadeSound(pcm, 0);
    EXPECT_EQ(pcm, loud);
    pcm = loud;
    FadeSound(pcm, 100);  // longer than the sound: the whole of it
    EXPECT_EQ(pcm, (std::vector<int16_t>{833, -833, 667, -667, 500, -500, 333, -333, 167, -167, 0, 0}));
    std::vector<int16_t> empty;
    FadeSound(empty, 10);
    EXPECT_TRUE(empty.empty());
}

}  // namespace
