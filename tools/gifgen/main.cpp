// quill-gifgen: writes the intro's built-in images, assets/logo.gif and assets/font.gif.
//   quill-gifgen --assets DIR          both, as DIR/logo.gif and DIR/font.gif
//   quill-gifgen --logo FILE --font FILE

#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/gifgen/FontStrip.h"
#include "image/GifEncoder.h"
#include "tools/gifgen/Logo.h"
#include "tools/common/FileBytes.h"

constexpr const char* Program = "quill-gifgen";

// Returns 0 when the requested files were written, 1 when a write failed and 2 when no output was
// named. CLI11_PARSE itself returns from main for --help or a bad option.
int main(int argc, char** argv)
{
    CLI::App app{"Writes the intro's built-in logo and font strip as GIF87a files."};
    std::string assets, logo, font;
    app.add_option("--assets", assets, "Folder to write logo.gif and font.gif into");
    app.add_option("--logo", logo, "Where to write the logo (615 x 172)");
    app.add_option("--font", font, "Where to write the font strip (799 x 11)");
    CLI11_PARSE(app, argc, argv);

    // Replaces both paths, so --assets wins over --logo and --font given with it.
    if (!assets.empty()) {
        logo = assets + "/logo.gif";
        font = assets + "/font.gif";
    }
    if (logo.empty() && font.empty()) {
        std::fprintf(stderr, "quill-gifgen: nothing to write; give --assets, --logo or --font (see --help)\n");
        return 2;
    }
    // The write stands left of && ok below, so the font is still attempted after the logo has
    // failed.
    bool ok = true;
    if (!logo.empty())
        ok = WriteFileBytes(logo, EncodeGif(MakeLogo()), Program) && ok;
    if (!font.empty())
        ok = WriteFileBytes(font, EncodeGif(MakeFontStrip()), Program) && ok;
    return ok ? 0 : 1;
}
