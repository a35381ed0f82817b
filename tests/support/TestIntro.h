// An intro on the offscreen driver with a clock the test sets: frames at any chosen elapsed.
#pragma once
#include <cstdint>
#include <memory>
#include "intro/Intro.h"
#include "tests/support/GlReadback.h"

struct TestIntro {
    uint32_t now = 1000;  // the fake tick count; the intro's clock starts at the first reading
    std::unique_ptr<CIntro> intro;

    TestIntro()
    {
        IntroOptions options;
        options.clock = [this] { return now; };
        options.playMusic = false;
        intro = std::make_unique<CIntro>("Vexmoor - Quillarion", 800, 600, false, nullptr, options);
    }

    // Renders the frame at this elapsed time and returns it.
    RgbImage RenderAt(uint32_t elapsed)
    {
        now = start + elapsed;
        intro->Render();
        return ReadBackBuffer(800, 600);
    }

    const uint32_t start = 1000;
};
