// Renders frames of the intro offscreen at chosen elapsed times and writes them as PNG files.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "intro/Intro.h"
#include "shell/FrameReadback.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBIW_WINDOWS_UTF8
#include <stb/stb_image_write.h>

namespace {

constexpr unsigned FrameWidth = 800;
constexpr unsigned FrameHeight = 600;

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgb)
{
    return stbi_write_png(path.c_str(), FrameWidth, FrameHeight, 3, rgb.data(), FrameWidth * 3) != 0;
}

std::string FramePath(const std::string& dir, size_t index)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06zu.png", index);
    return (std::filesystem::path(dir) / name).string();
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Renders frames of the Quillarion intro offscreen and writes them as PNG files."};
    std::vector<uint32_t> times;
    std::string out;
    app.add_option("--at", times, "elapsed milliseconds of the frames, in rendering order (e.g. 0,1000,3000)")
        ->required()->delimiter(',');
    app.add_option("--out", out, "output folder, or FILE.png for a single frame")->required();
    CLI11_PARSE(app, argc, argv);

    const bool singleFile = std::filesystem::path(out).extension() == ".png";
    if (singleFile && times.size() != 1) {
        std::fprintf(stderr, "quillarion-capture: --out %s names one file, but --at gives %zu frames\n",
                     out.c_str(), times.size());
        return 2;
    }
    if (!singleFile) {
        std::error_code error;
        std::filesystem::create_directories(out, error);
        if (error) {
            std::fprintf(stderr, "quillarion-capture: cannot create %s: %s\n", out.c_str(), error.message().c_str());
            return 1;
        }
    }

    // Frames are rendered on Mesa's software rasteriser, without a display.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);

    uint32_t now = 0;
    IntroOptions options;
    options.clock = [&now] { return now; };
    options.playMusic = false;
    CIntro* intro = nullptr;
    try {
        intro = new CIntro("Vexmoor - Quillarion", FrameWidth, FrameHeight, false, nullptr, options);
    } catch (EOpenGL error) {
        std::fprintf(stderr, "quillarion-capture: %s (no offscreen OpenGL context)\n", error.GetText());
        return 1;
    }

    int status = 0;
    for (size_t i = 0; i < times.size(); ++i) {
        now = times[i];  // the clock started at 0, so this is the frame's elapsed time
        intro->Render();
        const std::string path = singleFile ? out : FramePath(out, i);
        if (!WritePng(path, ReadFrame(FrameWidth, FrameHeight))) {
            std::fprintf(stderr, "quillarion-capture: cannot write %s\n", path.c_str());
            status = 1;
            break;
        }
        std::fprintf(stderr, "\r%zu/%zu frames", i + 1, times.size());
    }
    std::fprintf(stderr, "\n");
    delete intro;
    return status;
}
