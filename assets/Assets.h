#pragma once

#include <cstddef>

// The files of assets/, built into the executable as byte arrays.
// An asset whose file is missing at configure time is {nullptr, 0}.
struct EmbeddedAsset {
    const unsigned char* data;
    size_t size;
};

extern const EmbeddedAsset LogoImage;       // assets/logo.gif, 615 x 172
extern const EmbeddedAsset FontStripImage;  // assets/font.gif, 799 x 11, 50 cells of 16 x 11
extern const EmbeddedAsset SongModule;      // assets/song.xm
