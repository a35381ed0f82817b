#include "tools/assetpack/AssetPack.h"

#include "assets/PackedAssets.h"
#include "tools/common/Deflate.h"

std::vector<uint8_t> PackBytes(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> out;
    const uint32_t size = uint32_t(bytes.size());
    for (size_t i = 0; i < PackedSizeBytes; i++)
        out.push_back(uint8_t(size >> (8 * i)));
    const std::vector<uint8_t> stream = DeflateSmallest(bytes, DeflateFormat::Raw);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

std::vector<uint8_t> PackPicture(const GifPicture& picture)
{
    return PackBytes(PictureToBytes(picture));
}
