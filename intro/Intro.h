// The intro: owns every asset, keeps the frame clock and composes each frame from its layers.
#pragma once
#include <cstdint>
#include <functional>
#include "shell/OpenGL.h"

class CBitmapFont;
class CMusic;
class CTexture;

// A millisecond tick source; the intro's clock reads it at construction and every frame.
using IntroClock = std::function<uint32_t()>;

struct IntroOptions {
    IntroClock clock;        // empty: the system tick count
    bool playMusic = true;   // false: the song is loaded but no audio device is opened
};

class CIntro final : public COpenGL {
public:
    CIntro(const char* title, unsigned width, unsigned height, bool fullscreen,
           platform::InstanceHandle instance, IntroOptions options = {});
    ~CIntro();

    void Render() override;
    uint32_t GetElapsed() const { return elapsed; }

    // The layers, in the order Render calls them; each reads elapsed and the client size.
    void DrawMetaballs();
    void DrawLogo();
    void DrawBars();
    void DrawTextPages();
    void DrawScroller();

    // Text helpers of the two text layers.
    void DrawTextLine(const char* line, int x, int y, float alpha);
    void DrawWaveText(const char* text, int x, int y);

    const CTexture* GetLogo() const { return logo; }
    const CBitmapFont* GetFont() const { return font; }
    const CMusic* GetMusic() const { return music; }

private:
    uint32_t Now() const;
    void LoadLogo();
    void LoadMusic(bool play);
    void LoadFont();
    void SetupLightAndBlending();
    void ReleaseAssets();

    IntroClock clock;
    uint32_t startTime = 0;
    uint32_t elapsed = 0;
    CMusic* music = nullptr;
    CTexture* logo = nullptr;
    CBitmapFont* font = nullptr;

public:
    // Screen layout of the 2D layers, in pixels from the top-left corner: the logo ends just
    // above the 3D band, whose top edge carries the upper bar line; the lower bar line lies
    // this far above the bottom edge.
    static constexpr int BandTop = 220;
    static constexpr int BandBottomMargin = 50;

    // Frame-to-frame state of the layers, set up on each layer's first frame. Public so that
    // tests can watch the layers' state machines.
    struct BarsState {
        bool started = false;
        float barScale = 0.0f;  // width / 2000: offset pixels per millisecond
    };
    struct PagesState {
        bool started = false;
        uint32_t pageStart = 0;    // elapsed when the current fade-in or fade-out began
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
    BarsState bars;
    PagesState pages;
    ScrollerState scroller;
};
