#pragma once

#include <cstddef>

// The intro's built-in images and song. The executable carries them packed (assets/packed/,
// made by quill-assetpack); each is unpacked on its first use and kept until the process
// ends, byte for byte the file in assets/. An asset that is missing or does not unpack is
// {nullptr, 0}.
struct EmbeddedAsset {
    const unsigned char* data;
    size_t size;
};

const EmbeddedAsset& LogoImage();       // assets/logo.gif, 615 x 172
const EmbeddedAsset& FontStripImage();  // assets/font.gif, 799 x 11, 50 cells of 16 x 11
const EmbeddedAsset& SongModule();      // assets/song.xm
