// xmrender: plays an XM file (default: the built-in song) through the player's offline path
// and writes the result as 16-bit stereo WAV or FLAC.
//
//   xmrender [SONG.xm] -o OUT.wav|OUT.flac [--seconds S | --pass] [--rate HZ]
//
// --pass (the default) stops where play comes back to an order and row it has already
// played, so the file holds the song once.
#include <sndfile.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <CLI/CLI.hpp>
#include "assets/Assets.h"
#include "music/MemStream.h"
#include "music/Player.h"
#include "music/SongRender.h"
#include "tools/common/ToolLimits.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t MinRate = 8000;
constexpr int32_t MaxRate = 192000;
// A song that never comes back to a row it played (or comes back only after this long) is
// cut here.
constexpr double PassLimitSeconds = 3600.0;
// Renders longer than this report their progress.
constexpr double ProgressEverySeconds = 60.0;
// The longest --seconds: a day of sound (a FLAC file holds it; a WAV file far less).
constexpr double MaxSeconds = 86400.0;
// Real songs stay far below this (a few MiB, the very largest some tens); the player keeps
// the song and its samples in memory, so anything larger is refused before it is read.
constexpr size_t MaxSongBytes = size_t(256) << 20;
constexpr size_t ReadChunkBytes = size_t(1) << 16;

// Reads the whole song file; the reason when it cannot, empty when it could.
std::string ReadSong(const std::string& path, std::vector<unsigned char>& bytes)
{
    const std::string tooLarge = path + " is too large to be a song (more than 256 MiB)";
    std::error_code error;
    if (fs::is_directory(path, error))
        return path + " is a folder, not an XM file";
    if (fs::is_regular_file(path, error) && fs::file_size(path, error) > MaxSongBytes)
        return tooLarge;
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file)
        return "cannot read " + path + ": " + std::strerror(errno);
    std::vector<unsigned char> chunk(ReadChunkBytes);
    size_t n;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), file.get())) > 0) {
        if (bytes.size() + n > MaxSongBytes)  // not a regular file, so its size was not known
            return tooLarge;
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
    }
    if (std::ferror(file.get()))
        return "cannot read " + path + ": " + std::strerror(errno);
    return "";
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    if (text.size() < tail.size())
        return false;
    return std::equal(tail.rbegin(), tail.rend(), text.rbegin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// Writes each chunk into the file, and on renders longer than a minute says how far it got
// every minute.
RenderSink ProgressWriter(SNDFILE* out, int64_t limit, int32_t rate)
{
    const auto progressStep = static_cast<int64_t>(ProgressEverySeconds * rate);
    return [out, rate, progressStep, reportProgress = limit > progressStep,
            written = int64_t(0)](const int16_t* pcm, int32_t frames) mutable {
        if (sf_writef_short(out, pcm, frames) != frames)
            return false;
        if (reportProgress && (written + frames) / progressStep > written / progressStep)
            std::fprintf(stderr, "xmrender: %.0f s rendered\n", double(written + frames) / rate);
        written += frames;
        return true;
    };
}

// The sound file format for the output's name, 0 for a name that is neither .wav nor .flac.
int OutputFormat(const std::string& path)
{
    if (EndsWith(path, ".wav"))
        return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    if (EndsWith(path, ".flac"))
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    return 0;
}

// The song to render: a file's bytes, or the built-in song.
struct Song {
    std::vector<unsigned char> fileBytes;
    const unsigned char* data = SongModule().data;
    size_t size = SongModule().size;
    std::string name = "the built-in song";
};

// Reads the file at path into song (the built-in song when path is empty); the reason when
// there is no song to render, empty when there is.
std::string ChooseSong(const std::string& path, Song& song)
{
    if (!path.empty()) {
        const std::string readError = ReadSong(path, song.fileBytes);
        if (!readError.empty())
            return readError;
        song.data = song.fileBytes.data();
        song.size = song.fileBytes.size();
        song.name = path;
    } else if (song.size == 0) {
        return "this build has no built-in song; give an XM file to render";
    }
    if (song.size == 0)
        return song.name + " is not a playable XM file";
    return "";
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "xmrender: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Renders an XM song through the Quillarion player into a WAV or FLAC file."};
    std::string songPath;
    std::string outputPath;
    double seconds = 0.0;
    bool pass = false;
    int32_t rate = PlaybackRate;
    app.add_option("song", songPath, "XM file to render (default: the built-in song)");
    app.add_option("-o,--output", outputPath, "output file, .wav or .flac")->required();
    auto* secondsOption
        = app.add_option("--seconds", seconds, "length to render in seconds")->check(SecondsUpTo(MaxSeconds));
    auto* passOption = app.add_flag("--pass", pass, "render the song once, up to where it repeats (default)");
    secondsOption->excludes(passOption);
    app.add_option("--rate", rate, "output frames per second")->check(CLI::Range(MinRate, MaxRate));
    if (int exitCode = 0; !ParseCommandLine(app, argc, argv, exitCode))
        return exitCode;

    const int format = OutputFormat(outputPath);
    if (format == 0)
        return Fail("the output must end in .wav or .flac: " + outputPath);

    Song song;
    if (const std::string songError = ChooseSong(songPath, song); !songError.empty())
        return Fail(songError);

    const bool untilRepeat = seconds <= 0.0;
    const int64_t limit = static_cast<int64_t>((untilRepeat ? PassLimitSeconds : seconds) * rate);
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV && limit > MaxWavFrames)
        return Fail("a WAV file holds at most " + std::to_string(MaxWavFrames / rate) + " s at " + std::to_string(rate)
                    + " Hz (4 GiB); write a .flac file for longer renders");
    const fs::path folder = fs::path(outputPath).parent_path();
    std::error_code folderError;
    if (!folder.empty() && !fs::is_directory(folder, folderError))
        return Fail("cannot write " + outputPath + ": there is no folder " + folder.string());

    XmModule* module = LoadModuleFromMemory(song.data, static_cast<int32_t>(song.size));
    if (module == nullptr)
        return Fail(song.name + " is not a playable XM file");
    CSongRender render(module, rate);
    if (!render.Started())
        return Fail("out of memory");

    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = format;
    SNDFILE* out = sf_open(outputPath.c_str(), SFM_WRITE, &info);
    if (out == nullptr)
        return Fail("cannot write " + outputPath + ": " + sf_strerror(nullptr));

    const RenderResult result = render.Render(limit, untilRepeat ? RenderLength::OnePass : RenderLength::Limit,
                                              ProgressWriter(out, limit, rate));
    const std::string writeError = result.sinkStopped ? sf_strerror(out) : "";
    const bool closed = sf_close(out) == 0;
    if (result.sinkStopped || !closed) {
        // Leave no cut-off file that looks like a whole render.
        std::error_code removeError;
        if (fs::is_regular_file(outputPath, removeError))
            fs::remove(outputPath, removeError);
        return Fail("cannot write " + outputPath + (writeError.empty() ? "" : ": " + writeError));
    }

    if (untilRepeat && !result.passEnded)
        std::fprintf(stderr, "xmrender: %s did not repeat within %.0f s; stopped there\n", song.name.c_str(),
                     PassLimitSeconds);
    std::fprintf(stderr, "xmrender: wrote %s: %.3f s at %d Hz\n", outputPath.c_str(), double(result.frames) / rate,
                 rate);
    return 0;
}
