// The whole intro built, run and torn down several times in one process, on the offscreen
// video driver with music on SDL's dummy audio driver: no GL error in any frame, nothing
// left playing, and, under the address sanitizer's leak checker, nothing leaked.
#include <gtest/gtest.h>
#include <GL/gl.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "assets/Assets.h"
#include "intro/Intro.h"
#include "intro/Layout.h"
#include "music/Mixer.h"
#include "music/Output.h"
#include "tests/support/KeepLibraries.h"

namespace {

constexpr int Lifetimes = 3;
constexpr int FramesPerLifetime = 100;
// Frames 200 ms apart: 20 s of the intro, through the text pages' fades and scroller passes.
constexpr uint32_t FrameStepMs = 200;

TEST(IntroLifecycle, BuildRunAndDestroyRepeatedly)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // sound goes nowhere, at the real rate
    for (int lifetime = 0; lifetime < Lifetimes; ++lifetime) {
        uint32_t now = 0xFFFFF000u;  // the tick count wraps during the run
        IntroOptions options;
        options.clock = [&now] { return now; };
        options.playMusic = true;
        auto intro = std::make_unique<CIntro>(IntroTitle, ClientWidth, ClientHeight, false, nullptr, options);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "construction, lifetime " << lifetime;
        ASSERT_NE(intro->GetLogo(), nullptr);
        if (SongModule().size > 0) {
            EXPECT_TRUE(PlaybackRunning()) << "the song should play on the dummy driver";
        }

        for (int frame = 0; frame < FramesPerLifetime; ++frame) {
            now += FrameStepMs;
            intro->Render();
            const GLenum error = glGetError();
            ASSERT_EQ(error, GLenum(GL_NO_ERROR)) << "lifetime " << lifetime << ", frame " << frame;
        }
        EXPECT_EQ(intro->GetElapsed(), FramesPerLifetime * FrameStepMs);
        KeepLoadedLibraries();

        intro.reset();
        EXPECT_FALSE(PlaybackRunning());
        EXPECT_EQ(currentModule, nullptr);
        EXPECT_EQ(pcmRing, nullptr);
    }
}

}  // namespace
