// quill-songgen: writes the intro's built-in song (assets/song.xm) from its score and
// its synthesised instruments.
//   quill-songgen OUT.xm
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/songgen/Song.h"

// Builds the whole song in memory before it opens the output, so a score that does not parse
// leaves an existing file untouched. Both failures print a reason and return 1.
int main(int argc, char** argv)
{
    CLI::App app{"Writes the intro's built-in song as an XM file."};
    std::string output;
    app.add_option("output", output, "where to write the song, e.g. assets/song.xm")->required();
    CLI11_PARSE(app, argc, argv);

    std::vector<uint8_t> bytes;
    try {
        bytes = MakeSongFile();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quill-songgen: %s\n", e.what());
        return 1;
    }
    std::ofstream out(output, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes the buffer, so the test below also catches a write that fails only at the
    // end, as on a full disk.
    out.close();
    if (!out) {
        std::fprintf(stderr, "quill-songgen: cannot write %s\n", output.c_str());
        return 1;
    }
    std::fprintf(stderr, "wrote %s (%zu bytes)\n", output.c_str(), bytes.size());
    return 0;
}
