// quill-icongen: writes the Windows exe's icon, cut from the built-in logo.
//   quill-icongen --out FILE.ico   (the committed one is platform/windows/quillarion.ico)

#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/common/FileBytes.h"
#include "tools/icongen/Icon.h"

int main(int argc, char** argv)
{
    CLI::App app{"Writes the Windows exe's icon (16, 32, 48 and 256 pixels), cut from the built-in logo."};
    std::string path;
    app.add_option("--out", path, "The .ico file to write")->required();
    CLI11_PARSE(app, argc, argv);

    return WriteFileBytes(path, MakeIcon(), "quill-icongen") ? 0 : 1;
}
