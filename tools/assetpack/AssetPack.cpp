#include "tools/assetpack/AssetPack.h"

#include <cstdlib>

#include "assets/PackedAssets.h"

std::vector<uint8_t> PackBytes(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> out;
    const uint32_t size = uint32_t(bytes.size());
    for (size_t i = 0; i < PackedSizeBytes; i++)
        out.push_back(uint8_t(size >> (8 * i)));
    const std::vector<uint8_t> stream = DeflateSmallest(bytes, ZOPFLI_FORMAT_DEFLATE);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

std::vector<uint8_t> DeflateSmallest(const std::vector<uint8_t>& bytes, ZopfliFormat format)
{
    ZopfliOptions options;
    ZopfliInitOptions(&options);  // 15 rounds: the default, and a few seconds for the logo
    unsigned char* packed = nullptr;
    size_t packedSize = 0;
    ZopfliCompress(&options, format, bytes.data(), bytes.size(), &packed, &packedSize);
    std::vector<uint8_t> out(packed, packed + packedSize);
    std::free(packed);
    return out;
}

std::vector<uint8_t> PackPicture(const GifPicture& picture)
{
    return PackBytes(PictureToBytes(picture));
}
