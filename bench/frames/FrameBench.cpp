// Start-up and frame rate of the real intro on this machine's software renderer: SDL's
// offscreen video driver (Mesa llvmpipe) and dummy audio driver, with the song playing, so
// that the two seconds of audio prefill count.
//
//   frame_bench [--frames N]
//
// Start-up is measured two ways: from the process start the kernel records
// (/proc/self/stat, in clock ticks, usually of 10 ms) and from the first statement of main. Both end
// when the first frame has been drawn, swapped and finished (glFinish).
//
// Frames: N frames of 800 x 600 on the intro's own clock, each drawn, swapped and finished.
// The metaball CPU work (resampling the field and rebuilding the surface) runs inside the
// intro's frame where it cannot be timed apart, so after every frame the same work is
// timed on a second surface of the same size with the blobs where the next frame has them;
// its share is that time over the frame time.
#include <GL/gl.h>
#include <SDL.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "intro/Intro.h"
#include "intro/Layout.h"
#include "metaballs/BlobField.h"
#include "metaballs/BlobSurface.h"
#include "music/Output.h"
#include "bench/frames/ProcessClock.h"

namespace {

using Clock = BenchClock;

void FinishFrame()
{
    SDL_GL_SwapWindow(SDL_GL_GetCurrentWindow());
    glFinish();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const Clock::time_point mainStart = Clock::now();
    const double processStart = ProcessStartSeconds();
    const double mainStartSinceBoot = SecondsSinceBoot();

    CLI::App app{"Start-up time and frame rate of the intro on the offscreen driver."};
    int frames = 300;
    app.add_option("--frames", frames, "frames to time after the first")->check(CLI::Range(10, 100000));
    CLI11_PARSE(app, argc, argv);

    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);

    std::unique_ptr<CIntro> intro;
    try {
        intro = std::make_unique<CIntro>(IntroTitle, ClientWidth, ClientHeight, false, nullptr);
    } catch (const EOpenGL& error) {
        std::fprintf(stderr, "frame_bench: %s\n", error.GetText());
        return 1;
    }
    const Clock::time_point constructed = Clock::now();
    intro->Render();
    FinishFrame();
    const Clock::time_point firstFrame = Clock::now();
    const double firstFrameSinceBoot = SecondsSinceBoot();
    const bool musicPlaying = PlaybackRunning();
    const auto* rendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string renderer = rendererName ? rendererName : "unknown renderer";

    CBlobSurface shadow(BlobGridCells, BlobIsoLevel, BlobField, BlobFieldRow);
    std::vector<double> frameMs, metaballMs;
    for (int i = 0; i < frames; ++i) {
        const Clock::time_point start = Clock::now();
        intro->Render();
        FinishFrame();
        const Clock::time_point drawn = Clock::now();
        shadow.SampleField();
        shadow.BuildSurface();
        frameMs.push_back(Milliseconds(drawn - start));
        metaballMs.push_back(Milliseconds(Clock::now() - drawn));
    }
    const uint32_t lastElapsed = intro->GetElapsed();
    intro.reset();

    double frameTotal = 0.0, metaballTotal = 0.0;
    for (double ms : frameMs)
        frameTotal += ms;
    for (double ms : metaballMs)
        metaballTotal += ms;

    std::printf("frames: %u x %u on %s (offscreen driver), music %s (dummy audio driver)\n", ClientWidth, ClientHeight,
                renderer.c_str(), musicPlaying ? "playing" : "NOT playing");
    if (processStart >= 0.0)
        std::printf("start-up, process start to first frame:  %8.1f ms  (kernel start time, in %ld ms steps)\n",
                    1e3 * (firstFrameSinceBoot - processStart), ProcessStartStepMs());
    std::printf("start-up, main to first frame:           %8.1f ms  (intro made in %.1f ms, first frame %.1f ms)\n",
                Milliseconds(firstFrame - mainStart), Milliseconds(constructed - mainStart),
                Milliseconds(firstFrame - constructed));
    if (processStart >= 0.0)
        std::printf("  (process start to main: %.0f ms)\n", 1e3 * (mainStartSinceBoot - processStart));
    std::printf("frames timed: %d, up to elapsed %u ms\n", frames, lastElapsed);
    std::printf("frame time:   mean %.2f ms, median %.2f ms  ->  %.1f fps\n", frameTotal / frames, Median(frameMs),
                1e3 * frames / frameTotal);
    std::printf("metaball CPU: mean %.1f us per frame, %.1f%% of frame time\n", 1e3 * metaballTotal / frames,
                100.0 * metaballTotal / frameTotal);
    return musicPlaying ? 0 : 1;
}
