// quill-songlevel: plays a song once through the player (the built-in song unless a file
// is given) and reports the length of the pass, where it loops to, and its levels.
//   quill-songlevel [SONG.xm]
#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "assets/Assets.h"
#include "music/Player.h"
#include "tools/songgen/SongPass.h"
#include "tools/common/FileBytes.h"

namespace {

// A song that has not come back to a row within this time is cut there.
constexpr double PassLimitSeconds = 600.0;

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Measures one pass of an XM song through the Quillarion player."};
    std::string path;
    app.add_option("song", path, "XM file (default: the built-in song)");
    CLI11_PARSE(app, argc, argv);

    std::vector<uint8_t> bytes;
    if (path.empty()) {
        bytes.assign(SongModule().data, SongModule().data + SongModule().size);
        path = "built-in song";
    } else {
        if (!ReadFileBytes(path, bytes, "quill-songlevel"))
            return 1;
    }
    const SongPass pass = RenderPass(bytes, PassLimitSeconds);
    if (!pass.played) {
        std::fprintf(stderr, "quill-songlevel: %s is not a playable XM song\n", path.c_str());
        return 1;
    }
    const SongLevels levels = MeasureLevels(pass.pcm);

    const double seconds = double(pass.pcm.size() / 2) / PlaybackRate;
    std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
    if (pass.complete)
        std::printf("pass: %.2f s, %zu rows, then back to order %d row %d\n", seconds, pass.rows.size(),
                    pass.loopsTo.first, pass.loopsTo.second);
    else
        std::printf("pass: no repeat within %.0f s\n", seconds);
    std::printf("peak: %.2f dBFS (%d)\nrms: %.2f dBFS\nclipped samples: %lld\n", levels.peakDb, levels.peak,
                levels.rmsDb, static_cast<long long>(levels.clipped));
    return 0;
}
