// Frame-to-frame state of the 2D layers, set up on each layer's first frame.
#pragma once
#include <cstdint>

struct BarsState {
    bool started = false;
    float barScale = 0.0f;  // width / 2000: offset pixels per millisecond
};

struct PagesState {
    bool started = false;
    uint32_t pageStart = 0;  // elapsed when the current fade-in or fade-out began
    float pageAlpha = 0.0f;
    int32_t pageIndex = 0;     // 0 to 2
    bool pageFadingIn = true;  // true while fading in and standing
};

struct ScrollerState {
    bool started = false;
    float scrollSpeed = 0.0f;  // pixels per millisecond
    uint32_t scrollStart = 0;  // elapsed at the start of the current pass
    float wavePhase = 0.0f;    // wave phase of the text's first character
};
