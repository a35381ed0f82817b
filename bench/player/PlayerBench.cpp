// Our player against libxmp on the same songs: one pass of each song (or a set number of
// seconds), from loading the bytes to the last frame, offline at 44100 Hz stereo, in
// multiples of real time (audio seconds per CPU second) and their ratio.
//
//   player_bench [--reps N] [--seconds S] [--hash] [--only NAME] [--without PATH] [--kernels SET] [SONG.xm ...]
//
// The songs are the built-in song (when this build has one), a 32-channel stress song, a
// 10-channel song with pitch effects on every channel, an 8-channel chiptune song of short
// sample loops and any files given. Beside the multiples of real time, the cost of our player
// per voice-frame (CPU time over the frames times the voices sounding in them) compares the
// songs with each other. --hash prints a hash of each song's output
// instead of timing it, so that a change to the mixer can be shown to leave the output unchanged.
// --without tables (or avx2) times our player with and without the mixer's loop tables (or its
// AVX2 kernels, against the SSE2 ones) instead, taking turns in one process: what the fast path
// buys, with the machine's drift hitting both ways alike. --kernels NAME mixes with that kernel
// set (plain, sse2, avx2) rather than the fastest.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "assets/Assets.h"
#include "bench/player/PassLength.h"
#include "bench/player/Players.h"
#include "bench/player/ChiptuneSong.h"
#include "bench/player/EffectSong.h"
#include "bench/player/StressSong.h"
#include "music/MixKernels.h"
#include "music/Mixer.h"
#include "tools/common/FileBytes.h"

namespace {

// A song that does not come back to a played row within this long is cut there.
constexpr double PassLimitSeconds = 1200.0;
// Each player renders a song at least this long in CPU time, however many runs it takes.
constexpr double MinSecondsPerPlayer = 0.5;

struct Song {
    std::string name;
    std::vector<uint8_t> bytes;
    int64_t frames = 0;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// The frames to render: a pass of our player, or the seconds asked for.
bool SetLength(Song& song, double seconds)
{
    if (seconds > 0.0) {
        song.frames = int64_t(seconds * PlaybackRate);
        return true;
    }
    const int64_t limit = int64_t(PassLimitSeconds * PlaybackRate);
    song.frames = PassFrames(song.bytes, limit);
    if (song.frames == 0)
        return false;
    if (song.frames < 0) {
        std::fprintf(stderr, "player_bench: %s does not repeat within %.0f s; cut there\n", song.name.c_str(),
                     PassLimitSeconds);
        song.frames = limit;
    }
    return true;
}

struct Timing {
    int runs = 0;
    double oursSeconds = 0.0;
    double libxmpSeconds = 0.0;  // 0 without libxmp
    double ratio = 0.0;          // libxmp's time over ours, the median over the turns
};

// The two players take turns, so that a change in the machine's load hits both alike. A
// short song is rendered more often, until each player has run for MinSecondsPerPlayer,
// so that one stall of the machine cannot decide the median. The ratio is the median of the
// ratios of each turn, whose two runs saw the machine alike; it moves less than the ratio of
// the two medians when the machine's speed drifts during the runs.
bool Time(const Song& song, int reps, Timing& timing)
{
    std::vector<double> ours, libxmp, ratios;
    double oursTotal = 0.0, libxmpTotal = 0.0;
    while (int(ours.size()) < reps || oursTotal < MinSecondsPerPlayer
           || (LibxmpAvailable() && libxmpTotal < MinSecondsPerPlayer)) {
        const RenderRun a = RenderWithOurs(song.bytes, song.frames, false);
        if (!a.ok)
            return false;
        ours.push_back(a.cpuSeconds);
        oursTotal += a.cpuSeconds;
        if (LibxmpAvailable()) {
            const RenderRun b = RenderWithLibxmp(song.bytes, song.frames, false);
            if (!b.ok)
                return false;
            libxmp.push_back(b.cpuSeconds);
            libxmpTotal += b.cpuSeconds;
            ratios.push_back(b.cpuSeconds / std::max(a.cpuSeconds, 1e-9));
        }
    }
    timing.runs = int(ours.size());
    timing.oursSeconds = Median(ours);
    timing.libxmpSeconds = libxmp.empty() ? 0.0 : Median(libxmp);
    timing.ratio = ratios.empty() ? 0.0 : Median(ratios);
    return true;
}

// Our player with and without a fast path (the switch), taking turns: which way goes first
// alternates, and the ratio is the median of each turn's own ratio. The two ways must give the
// same output.
struct PathTiming {
    int turns = 0;
    double withSeconds = 0.0;
    double withoutSeconds = 0.0;
    double ratio = 0.0;  // without over with
    bool sameOutput = false;
};

bool TimeWithout(const Song& song, int reps, const std::function<void(bool)>& useFastPath, PathTiming& timing)
{
    std::vector<double> with, without, ratios;
    uint64_t hashes[2] = {};
    for (int k = 0; k < 2; ++k) {
        useFastPath(k == 1);
        hashes[k] = RenderWithOurs(song.bytes, song.frames, true).hash;
    }
    double total = 0.0;
    bool ok = true;
    for (int turn = 0; ok && (turn < reps || total < 2 * MinSecondsPerPlayer); ++turn) {
        double seconds[2] = {};
        for (int k = 0; k < 2; ++k) {
            const int way = (turn + k) % 2;  // 1: with the fast path
            useFastPath(way == 1);
            const RenderRun run = RenderWithOurs(song.bytes, song.frames, false);
            ok = ok && run.ok;
            seconds[way] = run.cpuSeconds;
            total += run.cpuSeconds;
        }
        with.push_back(seconds[1]);
        without.push_back(seconds[0]);
        ratios.push_back(seconds[0] / std::max(seconds[1], 1e-9));
    }
    useFastPath(true);
    timing.turns = int(with.size());
    timing.withSeconds = Median(with);
    timing.withoutSeconds = Median(without);
    timing.ratio = Median(ratios);
    timing.sameOutput = hashes[0] == hashes[1];
    return ok;
}

int RunWithout(const std::vector<Song>& songs, int reps, const std::string& path)
{
    const MixKernelSet* chosen = mixKernels;
    std::function<void(bool)> useFastPath = [](bool on) { mixerUsesLoopTables = on; };
    if (path == "avx2") {
        if (mixKernels != &MixKernelsAvx2) {
            std::printf("this processor has no AVX2, or another kernel set is chosen: nothing to compare\n");
            return 0;
        }
        useFastPath = [](bool on) { mixKernels = on ? &MixKernelsAvx2 : &MixKernelsSse2; };
    }
    std::printf("player: ours with and without %s, taking turns in one process; process CPU time, median of %d or "
                "more turns\n",
                path == "avx2" ? "the AVX2 kernels (SSE2 instead)" : "the loop tables", reps);
    std::printf("%-16s %5s %10s %12s %15s %12s\n", "song", "turns", "with ms", "without ms", "without/with", "output");
    bool failed = false;
    for (const Song& song : songs) {
        PathTiming t;
        if (!TimeWithout(song, reps, useFastPath, t)) {
            std::fprintf(stderr, "player_bench: %s failed to render\n", song.name.c_str());
            failed = true;
            continue;
        }
        std::printf("%-16s %5d %10.1f %12.1f %15.2f %12s\n", song.name.c_str(), t.turns, 1e3 * t.withSeconds,
                    1e3 * t.withoutSeconds, t.ratio, t.sameOutput ? "same" : "DIFFERS");
        failed = failed || !t.sameOutput;
    }
    mixKernels = chosen;
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{
        "Times our player against libxmp on the built-in song, a stress song, a pitch-effect song and any XM files."};
    int reps = 5;
    double seconds = 0.0;
    bool hash = false;
    std::vector<std::string> paths;
    std::string only;
    app.add_option("--reps", reps, "least timed runs per player and song (more for short songs); the median is shown")
        ->check(CLI::Range(1, 1000));
    app.add_option("--seconds", seconds, "render this long instead of one pass")->check(CLI::PositiveNumber);
    app.add_flag("--hash", hash, "print a hash of each output instead of timing");
    app.add_option("--only", only,
                   "run only the song of this name (built-in, stress-32ch, effects-10ch, chiptune-8ch or a file name)");
    std::string without;
    app.add_option("--without", without, "time ours with and without a fast path of the mixer instead")
        ->check(CLI::IsMember({"tables", "avx2"}));
    std::string kernels;
    app.add_option("--kernels", kernels, "mix with this kernel set (plain, sse2 or avx2) instead of the fastest");
    app.add_option("songs", paths, "more XM files");
    CLI11_PARSE(app, argc, argv);
    if (!kernels.empty()) {
        const std::vector<const MixKernelSet*> sets = AvailableMixKernels();
        const auto named
            = std::find_if(sets.begin(), sets.end(), [&](const MixKernelSet* set) { return set->name == kernels; });
        if (named == sets.end()) {
            std::fprintf(stderr, "player_bench: no kernel set %s on this build and processor\n", kernels.c_str());
            return 1;
        }
        mixKernels = *named;
    }

    std::vector<Song> songs;
    if (SongModule().size > 0)
        songs.push_back({"built-in", std::vector<uint8_t>(SongModule().data, SongModule().data + SongModule().size)});
    songs.push_back({"stress-32ch", MakeStressSong()});
    songs.push_back({"effects-10ch", MakeEffectSong()});
    songs.push_back({"chiptune-8ch", MakeChiptuneSong()});
    for (const std::string& path : paths) {
        Song song{path, {}};
        if (!ReadFileBytes(path, song.bytes, "player_bench"))
            return 1;
        songs.push_back(song);
    }
    if (!only.empty()) {
        std::erase_if(songs, [&](const Song& song) { return song.name != only; });
        if (songs.empty()) {
            std::fprintf(stderr, "player_bench: no song named %s\n", only.c_str());
            return 1;
        }
    }
    for (Song& song : songs) {
        if (!SetLength(song, seconds)) {
            std::fprintf(stderr, "player_bench: %s does not play\n", song.name.c_str());
            return 1;
        }
    }

    if (!without.empty())
        return RunWithout(songs, reps, without);
    if (hash) {
        for (const Song& song : songs) {
            const RenderRun ours = RenderWithOurs(song.bytes, song.frames, true);
            std::printf("%-16s %10lld frames  ours %016llx", song.name.c_str(), static_cast<long long>(song.frames),
                        static_cast<unsigned long long>(ours.hash));
            if (LibxmpAvailable())
                std::printf("  libxmp %016llx",
                            static_cast<unsigned long long>(RenderWithLibxmp(song.bytes, song.frames, true).hash));
            std::printf("\n");
        }
        return 0;
    }

    std::printf("player: %s at %d Hz, 16-bit stereo, linear interpolation; process CPU time, median of %d or more "
                "runs (%.1f s or more per player)\n",
                seconds > 0.0 ? "fixed length" : "one pass", PlaybackRate, reps, MinSecondsPerPlayer);
    if (!LibxmpAvailable())
        std::printf("(built without libxmp: no comparison)\n");
    std::printf("%-16s %8s %10s %5s %10s %10s %10s %10s %10s %12s\n", "song", "seconds", "frames", "runs", "ours ms",
                "ours xRT", "ns/v-frame", "libxmp ms", "libxmp xRT", "ours/libxmp");
    bool failed = false;
    for (const Song& song : songs) {
        Timing t;
        if (!Time(song, reps, t)) {
            std::fprintf(stderr, "player_bench: %s failed to render\n", song.name.c_str());
            failed = true;
            continue;
        }
        const double audio = double(song.frames) / PlaybackRate;
        const int64_t voiceFrames = CountVoiceFrames(song.bytes, song.frames);
        std::printf("%-16s %8.1f %10lld %5d %10.1f %10.1f %10.2f", song.name.c_str(), audio,
                    static_cast<long long>(song.frames), t.runs, 1e3 * t.oursSeconds, audio / t.oursSeconds,
                    voiceFrames > 0 ? 1e9 * t.oursSeconds / double(voiceFrames) : 0.0);
        if (t.libxmpSeconds > 0.0)
            std::printf(" %10.1f %10.1f %12.2f", 1e3 * t.libxmpSeconds, audio / t.libxmpSeconds, t.ratio);
        std::printf("\n");
    }
    return failed ? 1 : 0;
}
