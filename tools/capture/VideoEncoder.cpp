#include "tools/capture/VideoEncoder.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>

namespace {

std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Fast enough to keep up with the renderer on two cores, and still clean at this size.
std::string Codecs(const std::string& extension)
{
    if (extension == ".webm")
        return " -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -crf 32 -b:v 0 -pix_fmt yuv420p -c:a libopus -b:a 160k";
    std::string codecs = " -c:v libx264 -preset veryfast -crf 20 -pix_fmt yuv420p -c:a aac -b:a 192k";
    if (extension == ".mp4" || extension == ".mov")
        codecs += " -movflags +faststart";  // the index first: playable while it downloads
    return codecs;
}

}  // namespace

std::string FfmpegProgram()
{
    const char* program = std::getenv("QUILLARION_FFMPEG");
    return program && *program ? program : "ffmpeg";
}

bool FfmpegRuns()
{
    return std::system((Quote(FfmpegProgram()) + " -version > /dev/null 2>&1").c_str()) == 0;
}

std::string VideoEncoderCommand(const std::string& video, unsigned fps, unsigned width, unsigned height,
                                const std::string& soundTrack)
{
    return Quote(FfmpegProgram()) + " -nostdin -loglevel error -y -f rawvideo -pix_fmt rgb24 -s "
           + std::to_string(width) + "x" + std::to_string(height) + " -r " + std::to_string(fps) + " -i - -i "
           + Quote("file:" + soundTrack) + Codecs(std::filesystem::path(video).extension().string()) + " "
           + Quote("file:" + video);  // "file:": a name that starts with '-' or holds ':' stays a file name
}

FILE* OpenVideoEncoder(const std::string& video, unsigned fps, unsigned width, unsigned height,
                       const std::string& soundTrack)
{
    std::signal(SIGPIPE, SIG_IGN);
    return popen(VideoEncoderCommand(video, fps, width, height, soundTrack).c_str(), "w");
}
