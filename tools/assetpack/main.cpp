// quill-assetpack: writes the packed forms of the built-in assets that the executables embed:
//   quill-assetpack --assets DIR   reads DIR/song.xm and DIR/font.gif, makes the logo's picture
//                                  (as quill-gifgen does, and checks that it is DIR/logo.gif),
//                                  and writes DIR/packed/{logo,font,song}.pack

#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/assetpack/AssetPack.h"
#include "tools/common/FileBytes.h"
#include "tools/gifgen/Logo.h"

namespace {

constexpr const char* Program = "quill-assetpack";

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    if (!ReadFileBytes(path, bytes, Program))
        return false;
    if (bytes.empty()) {
        std::fprintf(stderr, "quill-assetpack: %s is missing or empty\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Packs the intro's built-in assets into DIR/packed/, the forms the executables embed."};
    std::string assets;
    app.add_option("--assets", assets, "The assets folder")->required();
    CLI11_PARSE(app, argc, argv);

    std::vector<uint8_t> song, font, logo;
    if (!ReadFile(assets + "/song.xm", song) || !ReadFile(assets + "/font.gif", font)
        || !ReadFile(assets + "/logo.gif", logo))
        return 1;
    const GifPicture picture = MakeLogo();
    if (EncodeGif(picture) != logo) {
        std::fprintf(stderr,
                     "quill-assetpack: %s/logo.gif is not the logo the generator makes; run quill-gifgen "
                     "--assets %s first\n",
                     assets.c_str(), assets.c_str());
        return 1;
    }
    const std::string packed = assets + "/packed/";
    const bool ok = WriteFileBytes(packed + "logo.pack", PackPicture(picture), Program)
                    && WriteFileBytes(packed + "font.pack", PackBytes(font), Program)
                    && WriteFileBytes(packed + "song.pack", PackBytes(song), Program);
    return ok ? 0 : 1;
}
