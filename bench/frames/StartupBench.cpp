// Where the intro's start-up time goes, step by step, in a fresh process on SDL's offscreen
// video driver (Mesa llvmpipe) and dummy audio driver: the same calls the intro's constructor
// makes, in its order, each timed on its own.
//
//   startup_bench
//
// The steps: the window with its context; the logo (decode, scale to 1024 x 1024, texture);
// the song (load, then playback start: device, two seconds of prefill, thread); the font
// (decode, the 50 glyph scales to 32 x 32, their textures). The prefill's mixing alone is
// timed afterwards by rendering the same frames offline. Last, with everything released, a
// whole intro is made and its first frame drawn, swapped and finished: the first frame
// compiles llvmpipe's shaders for the intro's states, so it costs about what the real one does.
#include <GL/gl.h>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assets/Assets.h"
#include "bench/frames/ProcessClock.h"
#include "image/GifDecoder.h"
#include "image/ScaleImage.h"
#include "intro/BitmapFont.h"
#include "intro/Intro.h"
#include "intro/Layout.h"
#include "intro/Texts.h"
#include "music/Loader.h"
#include "music/MemStream.h"
#include "music/Music.h"
#include "music/OfflineRender.h"
#include "music/Output.h"
#include "platform/WaveOutDevice.h"
#include "shell/Texture.h"

namespace {

using Clock = BenchClock;

// As the intro has them.
constexpr int LogoTextureEdge = 1024;
constexpr int GlyphWidth = FontGlyphWidth;
constexpr int GlyphHeight = FontGlyphHeight;
constexpr int GlyphTextureEdge = 32;
constexpr int GlyphCount = 50;

// A window with its context and nothing drawn.
class CBareWindow : public COpenGL {
public:
    CBareWindow() : COpenGL("startup_bench", ClientWidth, ClientHeight, false, nullptr) { }
    void Render() override { }
};

class CSteps {
public:
    // Times one step and prints it.
    template <typename Step> void Time(const char* name, Step step)
    {
        const Clock::time_point start = Clock::now();
        const double cpuStart = CpuMilliseconds();
        step();
        const double cpu = CpuMilliseconds() - cpuStart;
        const double ms = Milliseconds(Clock::now() - start);
        total += ms;
        cpuTotal += cpu;
        std::printf("  %-46s %8.1f ms %8.1f ms\n", name, ms, cpu);
    }
    // A part of the step before, shown but not added.
    void Part(const char* name, double ms, double cpu) { std::printf("    %-44s %8.1f ms %8.1f ms\n", name, ms, cpu); }
    double Total() const { return total; }
    double CpuTotal() const { return cpuTotal; }

private:
    double total = 0.0;
    double cpuTotal = 0.0;
};

}  // namespace

int main()
{
    const double mainSinceBoot = SecondsSinceBoot();
    const double processStart = ProcessStartSeconds();
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);

    std::printf("start-up breakdown (fresh process, offscreen llvmpipe, dummy audio):\n");
    std::printf("  %-46s %11s %11s\n", "step", "wall", "CPU");
    if (processStart >= 0.0)
        std::printf("  %-46s %8.0f ms %11s  (kernel start time, in %ld ms steps)\n", "process start to main",
                    1e3 * (mainSinceBoot - processStart), "", ProcessStartStepMs());
    CSteps steps;
    std::unique_ptr<CBareWindow> window;
    try {
        steps.Time("window and OpenGL context", [&] { window = std::make_unique<CBareWindow>(); });
    } catch (const EOpenGL& error) {
        std::fprintf(stderr, "startup_bench: %s\n", error.GetText());
        return 1;
    }

    uint8_t* logo = nullptr;
    int16_t logoWidth = 0, logoHeight = 0;
    steps.Time("logo decode (615 x 172)",
               [&] { DecodeGif(LogoImage().data, LogoImage().size, &logo, &logoWidth, &logoHeight); });
    std::vector<uint8_t> scaled(size_t(LogoTextureEdge) * LogoTextureEdge * 3);
    steps.Time("logo scale to 1024 x 1024",
               [&] { ScaleImageRgb(logo, logoWidth, logoHeight, scaled.data(), LogoTextureEdge, LogoTextureEdge); });
    std::unique_ptr<CTexture> logoTexture;
    steps.Time("logo texture", [&] { logoTexture = std::make_unique<CTexture>(scaled.data(), LogoTextureEdge); });

    std::unique_ptr<CMusic> music;
    steps.Time("song load", [&] {
        SetWaveOutDevice(GetSystemWaveOutDevice());
        music = std::make_unique<CMusic>();
        music->Load(SongModule().data, static_cast<int32_t>(SongModule().size));
    });
    bool playing = false;
    steps.Time("playback start (device, 2 s prefill, thread)", [&] { playing = music->Play(); });

    uint8_t* strip = nullptr;
    int16_t stripWidth = 0, stripHeight = 0;
    steps.Time("font decode (799 x 11)",
               [&] { DecodeGif(FontStripImage().data, FontStripImage().size, &strip, &stripWidth, &stripHeight); });
    CBitmapFont font(GlyphWidth, GlyphHeight, FontAlphabet);
    steps.Time("font glyphs (50 scales to 32 x 32, 50 textures)",
               [&] { font.BuildGlyphs(strip, stripWidth, stripHeight); });
    {
        // The scales alone, on cells cut as BuildGlyphs cuts them.
        std::vector<uint8_t> cell(size_t(GlyphWidth) * GlyphHeight * 3),
            glyph(size_t(GlyphTextureEdge) * GlyphTextureEdge * 3);
        const Clock::time_point start = Clock::now();
        const double cpuStart = CpuMilliseconds();
        for (int i = 0; i < GlyphCount; ++i) {
            for (int r = 0; r < GlyphHeight; ++r)
                std::memcpy(&cell[size_t(r) * GlyphWidth * 3],
                            strip + (size_t(r) * stripWidth + size_t(i) * GlyphWidth) * 3,
                            size_t(std::min(GlyphWidth, stripWidth - i * GlyphWidth)) * 3);
            ScaleImageRgb(cell.data(), GlyphWidth, GlyphHeight, glyph.data(), GlyphTextureEdge, GlyphTextureEdge);
        }
        steps.Part("of which the 50 scales", Milliseconds(Clock::now() - start), CpuMilliseconds() - cpuStart);
    }
    std::printf("  %-46s %8.1f ms %8.1f ms\n", "sum of the steps", steps.Total(), steps.CpuTotal());

    // The prefill's mixing alone: the same number of frames rendered offline.
    music.reset();
    const bool wasPlaying = playing;
    {
        std::vector<int16_t> pcm(size_t(ringFrames) * 2);
        XmModule* module = LoadModuleFromMemory(SongModule().data, static_cast<int32_t>(SongModule().size));
        const Clock::time_point start = Clock::now();
        if (module && StartOfflineRender(module, PlaybackRate)) {
            RenderOffline(pcm.data(), ringFrames);
            StopOfflineRender();
        }
        std::printf("  (the prefill's mixing alone, %d frames offline: %.1f ms)\n", ringFrames,
                    Milliseconds(Clock::now() - start));
        if (module)
            FreeModule(module);
    }
    font.Release();
    logoTexture->Release();
    std::free(logo);
    std::free(strip);
    window.reset();

    // A whole intro, then its first frame.
    std::unique_ptr<CIntro> intro;
    try {
        intro = std::make_unique<CIntro>(IntroTitle, ClientWidth, ClientHeight, false, nullptr,
                                         IntroOptions{[] { return uint32_t(0); }, false});
    } catch (const EOpenGL& error) {
        std::fprintf(stderr, "startup_bench: %s\n", error.GetText());
        return 1;
    }
    const Clock::time_point start = Clock::now();
    const double cpuStart = CpuMilliseconds();
    intro->Render();
    SDL_GL_SwapWindow(SDL_GL_GetCurrentWindow());
    glFinish();
    std::printf("  %-46s %8.1f ms %8.1f ms  (drawn, swapped, finished)\n", "first frame",
                Milliseconds(Clock::now() - start), CpuMilliseconds() - cpuStart);
    intro.reset();
    return wasPlaying ? 0 : 1;
}
