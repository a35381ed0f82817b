// Drawing the metaball surface into an offscreen context (Mesa llvmpipe): the immediate-mode
// calls of Draw, and the whole layer as a frame runs it. glFinish makes each iteration
// include the rasterisation, so the figures are the real cost per frame on this machine.
#include <benchmark/benchmark.h>
#include <GL/gl.h>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include "intro/Intro.h"
#include "intro/Layout.h"
#include "metaballs/BlobField.h"
#include "metaballs/BlobSurface.h"

namespace {

// An intro on the offscreen driver, silent, with a clock the benchmark sets.
struct OffscreenIntro {
    uint32_t now = 0;
    std::unique_ptr<CIntro> intro;

    OffscreenIntro()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        IntroOptions options;
        options.clock = [this] { return now; };
        options.playMusic = false;
        intro = std::make_unique<CIntro>(IntroTitle, ClientWidth, ClientHeight, false, nullptr, options);
    }

    // The middle band and its projection, as the frame sets them before the layer.
    void SetUpBand()
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        constexpr int BandHeight = ClientHeight - BandTop - BandBottomMargin;
        glViewport(0, BandBottomMargin, ClientWidth, BandHeight);
        intro->SetPerspective(float(ClientWidth) / float(BandHeight));
    }
};

void BM_Draw(benchmark::State& state)
{
    OffscreenIntro offscreen;
    MoveBlobs(static_cast<float>(state.range(0)) / 10.0f);
    CBlobSurface surface(BlobGridCells, BlobIsoLevel, BlobField, BlobFieldRow);
    surface.BuildSurface();
    offscreen.SetUpBand();
    glEnable(GL_LIGHTING);
    glTranslatef(0.0f, 0.0f, -1.5f);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        surface.Draw();
        glFinish();
    }
    glDisable(GL_LIGHTING);
    state.counters["triangles"] = static_cast<double>(surface.GetTriangles().size());
}
BENCHMARK(BM_Draw)->Arg(0)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The whole layer at elapsed 0 (the merged blob, 428 triangles): resample, rebuild, move,
// draw, in the band the frame sets up.
void BM_MetaballLayer(benchmark::State& state)
{
    OffscreenIntro offscreen;
    for (auto _ : state) {
        offscreen.SetUpBand();
        offscreen.intro->DrawMetaballs();
        glFinish();
    }
}
BENCHMARK(BM_MetaballLayer)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
