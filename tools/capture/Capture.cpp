// Renders the intro offscreen at chosen elapsed times or at a fixed frame rate and writes the
// frames as PNG files (with the song as WAV), or as one video with the sound muxed in by ffmpeg.
// Same arguments, same bytes: the clock is the frame number, never the wall clock.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "intro/Intro.h"
#include "intro/Layout.h"
#include "shell/FrameReadback.h"
#include "tools/capture/FadeOut.h"
#include "tools/capture/SongTrack.h"
#include "tools/capture/VideoEncoder.h"
#include "tools/common/ToolLimits.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace fs = std::filesystem;

namespace {

constexpr double MaxSeconds = 86400.0;

bool IsVideoPath(const fs::path& path)
{
    const std::string ext = path.extension().string();
    return ext == ".mp4" || ext == ".mkv" || ext == ".mov" || ext == ".webm";
}

bool HaveFfmpeg()
{
    return FfmpegRuns();
}

// Where the frames go: PNG files, or the standard input of an ffmpeg process.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual bool Write(size_t index, const std::vector<uint8_t>& rgb) = 0;
    virtual bool Finish() { return true; }
};

class PngSink : public FrameSink {
public:
    PngSink(fs::path out, bool singleFile) : out(std::move(out)), singleFile(singleFile) { }
    bool Write(size_t index, const std::vector<uint8_t>& rgb) override
    {
        fs::path path = out;
        if (!singleFile) {
            char name[32];
            std::snprintf(name, sizeof name, "frame-%06zu.png", index);
            path /= name;
        }
        // stb's own file writer ignores write errors, so the PNG goes through a file of ours.
        FILE* file = std::fopen(path.c_str(), "wb");
        bool written = file != nullptr;
        if (file) {
            written
                = stbi_write_png_to_func(WriteToFile, file, ClientWidth, ClientHeight, 3, rgb.data(), ClientWidth * 3);
            written = !std::ferror(file) && written;
            written = std::fclose(file) == 0 && written;
        }
        if (written)
            return true;
        std::fprintf(stderr, "quillarion-capture: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }

private:
    static void WriteToFile(void* file, void* data, int size)
    {
        std::fwrite(data, 1, static_cast<size_t>(size), static_cast<FILE*>(file));
    }

    fs::path out;
    bool singleFile;
};

class VideoSink : public FrameSink {
public:
    VideoSink(const fs::path& out, unsigned fps, const fs::path& soundTrack)
        : pipe(OpenVideoEncoder(out.string(), fps, ClientWidth, ClientHeight, soundTrack.string()))
    { }
    ~VideoSink() override
    {
        if (pipe)
            pclose(pipe);
    }
    bool Write(size_t, const std::vector<uint8_t>& rgb) override
    {
        return pipe && std::fwrite(rgb.data(), 1, rgb.size(), pipe) == rgb.size();
    }
    bool Finish() override
    {
        const int status = pipe ? pclose(pipe) : -1;
        pipe = nullptr;
        return status == 0;
    }

private:
    FILE* pipe = nullptr;
};

// Progress on standard error: on a terminal one line rewritten in place every ten frames; into
// a file or a pipe (a log) a whole line every few seconds.
class Progress {
public:
    explicit Progress(size_t total) : total(total), terminal(isatty(STDERR_FILENO)) { }
    void Done(size_t frames)
    {
        const auto now = std::chrono::steady_clock::now();
        if (terminal && (frames % 10 == 0 || frames == total)) {
            std::fprintf(stderr, "\rquillarion-capture: %zu/%zu frames", frames, total);
        } else if (!terminal && (now - lastLine >= LineEvery || frames == total)) {
            std::fprintf(stderr, "quillarion-capture: %zu/%zu frames\n", frames, total);
            lastLine = now;
        }
    }
    void Finish()
    {
        if (terminal)
            std::fprintf(stderr, "\n");
    }

private:
    static constexpr std::chrono::seconds LineEvery{5};
    size_t total;
    bool terminal;
    std::chrono::steady_clock::time_point lastLine = std::chrono::steady_clock::now();
};

int Fail(const std::string& message)
{
    std::fprintf(stderr, "quillarion-capture: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Renders the Quillarion intro offscreen: single frames at chosen times (--at), or a "
                 "fixed frame rate for a duration (--fps, --seconds) as PNG frames plus song.wav in a "
                 "folder, or as one video file (needs ffmpeg)."};
    std::vector<uint32_t> times;
    unsigned fps = 60;
    double seconds = 0;
    double fadeSeconds = 0;
    std::string out;
    auto* at = app.add_option("--at", times,
                              "elapsed milliseconds of single frames, rendered in this order (e.g. 0,1000,3000)")
                   ->delimiter(',');
    auto* fpsOption = app.add_option("--fps", fps, "frames per second (default 60)")->check(CLI::Range(1u, 1000u));
    auto* secondsOption = app.add_option("--seconds", seconds, "duration to capture")->check(SecondsUpTo(MaxSeconds));
    auto* fadeOption = app.add_option("--fade-out", fadeSeconds,
                                      "fade the picture to black and the sound to silence over the last S seconds")
                           ->check(SecondsUpTo(MaxSeconds));
    app.add_option("--out", out,
                   "output folder, FILE.png for a single frame, or FILE.mp4 (.mkv, .mov, .webm) for a video")
        ->required();
    at->excludes(fpsOption)->excludes(secondsOption)->excludes(fadeOption);
    if (int exitCode = 0; !ParseCommandLine(app, argc, argv, exitCode))
        return exitCode;
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);  // an ffmpeg that quits shows as a write error, not a silent end
#endif

    const fs::path outPath(out);
    const bool singleFile = outPath.extension() == ".png";
    const bool video = IsVideoPath(outPath);
    const bool timed = !at->count();
    if (timed && !secondsOption->count())
        return Fail("give --at TIMES, or --seconds S (with --fps N)");
    if (singleFile && (timed || times.size() != 1))
        return Fail("--out " + out + " names one PNG file: give exactly one time with --at");
    if (video && !timed)
        return Fail("a video needs --seconds (and --fps)");
    if (timed && seconds * PlaybackRate > double(MaxWavFrames))
        return Fail("--seconds is too long: the song track is a WAV file, which holds at most "
                    + std::to_string(MaxWavFrames / PlaybackRate) + " s (4 GiB)");
    if (video && !HaveFfmpeg())
        return Fail("ffmpeg is not installed; give a folder to get PNG frames and song.wav instead");

    const fs::path folder = singleFile || video ? outPath.parent_path() : outPath;
    std::error_code error;
    if (!folder.empty())
        fs::create_directories(folder, error);
    if (error)
        return Fail("cannot create " + folder.string() + ": " + error.message());

    if (timed) {
        const uint64_t frames = static_cast<uint64_t>(seconds * fps + 0.5);
        times.clear();
        for (uint64_t n = 0; n < frames; ++n)
            times.push_back(static_cast<uint32_t>(n * 1000 / fps));
    }

    // The sound track: the song from its start, in sync with elapsed 0.
    fs::path soundTrack;
    if (timed) {
        const int64_t songFrames = static_cast<int64_t>(times.size()) * PlaybackRate / fps;
        std::vector<int16_t> pcm = RenderSongTrack(songFrames);
        if (pcm.empty())
            pcm.assign(static_cast<size_t>(songFrames) * 2, 0);  // no song: a silent track keeps the sync
        FadeSound(pcm, static_cast<size_t>(fadeSeconds * PlaybackRate + 0.5));
        soundTrack = video ? fs::path(out + ".song.wav") : folder / "song.wav";
        std::string message;
        if (!WriteWav(soundTrack.string(), pcm, message))
            return Fail("cannot write " + soundTrack.string() + ": " + message);
    }

    // Frames are rendered on Mesa's software rasteriser, without a display.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // Mesa rasterises on this thread: handing each small frame to worker threads costs more
    // than it gains, and the other core is left to ffmpeg.
    setenv("LP_NUM_THREADS", "0", 0);
    uint32_t now = 0;
    IntroOptions options;
    options.clock = [&now] { return now; };
    options.playMusic = false;
    std::unique_ptr<CIntro> intro;
    try {
        intro = std::make_unique<CIntro>(IntroTitle, ClientWidth, ClientHeight, false, nullptr, options);
    } catch (EOpenGL failure) {
        return Fail(std::string(failure.GetText()) + " (no offscreen OpenGL context)");
    }

    std::unique_ptr<FrameSink> sink;
    if (video)
        sink = std::make_unique<VideoSink>(outPath, fps, soundTrack);
    else
        sink = std::make_unique<PngSink>(outPath, singleFile);

    int status = 0;
    const size_t fadeFrames = static_cast<size_t>(fadeSeconds * fps + 0.5);
    Progress progress(times.size());
    for (size_t i = 0; i < times.size(); ++i) {
        now = times[i];  // the clock started at 0, so this is the frame's elapsed time
        intro->Render();
        std::vector<uint8_t> frame = ReadFrame(ClientWidth, ClientHeight);
        FadePicture(frame, PictureLevel(i, times.size(), fadeFrames));
        if (!sink->Write(i, frame)) {
            status = 1;
            break;
        }
        progress.Done(i + 1);
    }
    progress.Finish();
    if (!sink->Finish())
        status = Fail("ffmpeg failed to write " + out);
    if (video)
        fs::remove(soundTrack, error);
    return status;
}
