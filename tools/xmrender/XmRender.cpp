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
#include "music/Loader.h"
#include "music/MemStream.h"
#include "music/PassTracker.h"
#include "music/Mixer.h"
#include "music/OfflineRender.h"
#include "tools/common/ToolLimits.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t DefaultRate = 44100;
constexpr int32_t MinRate = 8000;
constexpr int32_t MaxRate = 192000;
constexpr int32_t ChunkFrames = 4096;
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
    int32_t rate = DefaultRate;
    app.add_option("song", songPath, "XM file to render (default: the built-in song)");
    app.add_option("-o,--output", outputPath, "output file, .wav or .flac")->required();
    auto* secondsOption
        = app.add_option("--seconds", seconds, "length to render in seconds")->check(SecondsUpTo(MaxSeconds));
    auto* passOption = app.add_flag("--pass", pass, "render the song once, up to where it repeats (default)");
    secondsOption->excludes(passOption);
    app.add_option("--rate", rate, "output frames per second")->check(CLI::Range(MinRate, MaxRate));
    if (int exitCode = 0; !ParseCommandLine(app, argc, argv, exitCode))
        return exitCode;

    int format = 0;
    if (EndsWith(outputPath, ".wav"))
        format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    else if (EndsWith(outputPath, ".flac"))
        format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    else
        return Fail("the output must end in .wav or .flac: " + outputPath);

    std::vector<unsigned char> fileBytes;
    const unsigned char* songData = SongModule.data;
    size_t songSize = SongModule.size;
    std::string songName = "the built-in song";
    if (!songPath.empty()) {
        const std::string readError = ReadSong(songPath, fileBytes);
        if (!readError.empty())
            return Fail(readError);
        songData = fileBytes.data();
        songSize = fileBytes.size();
        songName = songPath;
    } else if (songSize == 0) {
        return Fail("this build has no built-in song; give an XM file to render");
    }
    if (songSize == 0)
        return Fail(songName + " is not a playable XM file");

    const bool untilRepeat = seconds <= 0.0;
    const int64_t limit = static_cast<int64_t>((untilRepeat ? PassLimitSeconds : seconds) * rate);
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV && limit > MaxWavFrames)
        return Fail("a WAV file holds at most " + std::to_string(MaxWavFrames / rate) + " s at " + std::to_string(rate)
                    + " Hz (4 GiB); write a .flac file for longer renders");
    const fs::path folder = fs::path(outputPath).parent_path();
    std::error_code folderError;
    if (!folder.empty() && !fs::is_directory(folder, folderError))
        return Fail("cannot write " + outputPath + ": there is no folder " + folder.string());

    XmModule* module = LoadModuleFromMemory(songData, static_cast<int32_t>(songSize));
    if (module == nullptr)
        return Fail(songName + " is not a playable XM file");

    outputRate = rate;
    if (!StartOfflineRender(module)) {
        FreeModule(module);
        return Fail("out of memory");
    }
    StartPassTracking(module);

    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = format;
    SNDFILE* out = sf_open(outputPath.c_str(), SFM_WRITE, &info);
    if (out == nullptr) {
        const std::string reason = sf_strerror(nullptr);
        StopOfflineRender();
        FreeModule(module);
        return Fail("cannot write " + outputPath + ": " + reason);
    }

    const bool reportProgress = limit > static_cast<int64_t>(ProgressEverySeconds * rate);
    const int64_t progressStep = static_cast<int64_t>(ProgressEverySeconds * rate);
    std::vector<int16_t> pcm(static_cast<size_t>(ChunkFrames) * 2);
    int64_t written = 0;
    bool writeFailed = false;
    while (written < limit) {
        const auto frames = static_cast<int32_t>(std::min<int64_t>(ChunkFrames, limit - written));
        RenderOffline(pcm.data(), frames);
        int64_t keep = frames;
        if (untilRepeat && PassEndFrame() >= 0)
            keep = std::clamp<int64_t>(PassEndFrame() - written, 0, frames);
        if (sf_writef_short(out, pcm.data(), keep) != keep) {
            writeFailed = true;
            break;
        }
        if (reportProgress && (written + keep) / progressStep > written / progressStep)
            std::fprintf(stderr, "xmrender: %.0f s rendered\n", double(written + keep) / rate);
        written += keep;
        if (untilRepeat && PassEndFrame() >= 0 && written >= PassEndFrame())
            break;
    }
    const std::string writeError = writeFailed ? sf_strerror(out) : "";
    const bool closed = sf_close(out) == 0;
    StopOfflineRender();
    FreeModule(module);
    if (writeFailed || !closed) {
        // Leave no cut-off file that looks like a whole render.
        std::error_code removeError;
        if (fs::is_regular_file(outputPath, removeError))
            fs::remove(outputPath, removeError);
        return Fail("cannot write " + outputPath + (writeError.empty() ? "" : ": " + writeError));
    }

    if (untilRepeat && PassEndFrame() < 0)
        std::fprintf(stderr, "xmrender: %s did not repeat within %.0f s; stopped there\n", songName.c_str(),
                     PassLimitSeconds);
    std::fprintf(stderr, "xmrender: wrote %s: %.3f s at %d Hz\n", outputPath.c_str(), double(written) / rate, rate);
    return 0;
}
