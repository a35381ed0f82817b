// The intro: owns every asset, keeps the frame clock and composes each frame from its layers.
#pragma once
#include <cstdint>
#include <functional>
#include "intro/LayerState.h"
#include "metaballs/BlobSurface.h"
#include "shell/OpenGL.h"

class CBitmapFont;
class CMusic;
class CTexture;

// A millisecond tick source; the intro's clock reads it at construction and every frame.
using IntroClock = std::function<uint32_t()>;

struct IntroOptions {
    IntroClock clock;       // empty: the system tick count
    bool playMusic = true;  // false: the song is loaded but no audio device is opened
};

class CIntro final : public COpenGL {
public:
    CIntro(const char* title, unsigned width, unsigned height, bool fullscreen, platform::InstanceHandle instance,
           IntroOptions options = {});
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

private:
    uint32_t Now() const;
    void LoadLogo();
    void LoadMusic(bool play);
    void LoadFont();
    void SetupLightAndBlending();
    void ReleaseAssets();

    IntroClock clock;
    // The metaball layer's surface, built with the intro (never before the entry point runs).
    CBlobSurface metaballSurface;
    uint32_t startTime = 0;
    uint32_t elapsed = 0;
    CMusic* music = nullptr;
    CTexture* logo = nullptr;
    CBitmapFont* font = nullptr;

    BarsState bars;
    PagesState pages;
    ScrollerState scroller;

    // Tests watch the layers' state machines through this one door (tests/support/TestIntro.h).
    friend struct IntroTestAccess;
};
