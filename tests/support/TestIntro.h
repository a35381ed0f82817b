// An intro on the offscreen driver with a clock the test sets: frames at any chosen elapsed.
#pragma once
#include <cstdint>
#include <memory>
#include "intro/Intro.h"
#include "intro/Layout.h"
#include "tests/support/GlReadback.h"

// The one way in to the intro's private layer state, for tests that watch the layers.
struct IntroTestAccess {
    static BarsState& Bars(CIntro& intro) { return intro.bars; }
    static PagesState& Pages(CIntro& intro) { return intro.pages; }
    static ScrollerState& Scroller(CIntro& intro) { return intro.scroller; }
};

struct TestIntro {
    uint32_t now = 1000;  // the fake tick count; the intro's clock starts at the first reading
    std::unique_ptr<CIntro> intro;

    TestIntro()
    {
        IntroOptions options;
        options.clock = [this] { return now; };
        options.playMusic = false;
        intro = std::make_unique<CIntro>(IntroTitle, ClientWidth, ClientHeight, false, nullptr, options);
    }

    // Renders the frame at this elapsed time and returns it.
    RgbImage RenderAt(uint32_t elapsed)
    {
        now = start + elapsed;
        intro->Render();
        return ReadBackBuffer(ClientWidth, ClientHeight);
    }

    BarsState& Bars() { return IntroTestAccess::Bars(*intro); }
    PagesState& Pages() { return IntroTestAccess::Pages(*intro); }
    ScrollerState& Scroller() { return IntroTestAccess::Scroller(*intro); }

    const uint32_t start = 1000;
};
