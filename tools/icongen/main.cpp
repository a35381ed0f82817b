// quill-icongen: writes the Windows exe's icon, cut from the built-in logo.
//   quill-icongen --out FILE.ico   (the committed one is platform/windows/quillarion.ico)

#include <cstdio>
#include <fstream>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/icongen/Icon.h"

int main(int argc, char** argv)
{
    CLI::App app{"Writes the Windows exe's icon (16, 32, 48 and 256 pixels), cut from the built-in logo."};
    std::string path;
    app.add_option("--out", path, "The .ico file to write")->required();
    CLI11_PARSE(app, argc, argv);

    const std::vector<uint8_t> icon = MakeIcon();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(icon.data()), std::streamsize(icon.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "quill-icongen: cannot write %s\n", path.c_str());
        return 1;
    }
    std::fprintf(stderr, "wrote %s (%zu bytes)\n", path.c_str(), icon.size());
    return 0;
}
