// quill-icongen: writes the Windows exe's icon, the built-in logo's "Q" on transparency.
//   quill-icongen --out FILE.ico   (the committed one is platform/windows/quillarion.ico)
//   --preview DIR                  also writes DIR/icon-16.png, icon-32.png, icon-48.png and
//                                  icon-256.png: each image over three backgrounds, the small
//                                  ones magnified 8 times

#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/common/FileBytes.h"
#include "tools/icongen/Icon.h"
#include "tools/icongen/Png.h"
#include "tools/icongen/Preview.h"

namespace {

constexpr const char* Program = "quill-icongen";
constexpr int PreviewScale = 8;       // for the images up to
constexpr int LargestMagnified = 48;  // pixels; the 256 pixel image is shown as it is

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Writes the Windows exe's icon (16, 32, 48 and 256 pixels): the built-in logo's Q."};
    std::string path, previews;
    app.add_option("--out", path, "The .ico file to write")->required();
    app.add_option("--preview", previews, "A folder for previews of the images, magnified up to 48 pixels");
    CLI11_PARSE(app, argc, argv);

    if (!WriteFileBytes(path, MakeIcon(), Program))
        return 1;
    if (previews.empty())
        return 0;
    const std::vector<IconImage> images = MakeIconImages();
    for (size_t i = 0; i < images.size(); i++) {
        const int scale = IconSizes[i] <= LargestMagnified ? PreviewScale : 1;
        const std::string file = previews + "/icon-" + std::to_string(IconSizes[i]) + ".png";
        if (!WriteFileBytes(file, EncodePng(PreviewPicture(images[i], scale), {}, PngPacking::Quick), Program))
            return 1;
    }
    return 0;
}
