/*
 * Turns bytes, or a picture flattened to bytes, into a length word followed by a raw DEFLATE
 * stream.
 */
#include "tools/assetpack/AssetPack.h"

#include "assets/PackedAssets.h"
#include "base/ByteOrder.h"
#include "tools/common/Deflate.h"

std::vector<uint8_t> PackBytes(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> out;
    static_assert(PackedSizeBytes == 4, "the unpacked size is one little-endian 32-bit word");
    // Empty input still gets its four size bytes, all zero, ahead of the stream.
    AppendLe32(out, uint32_t(bytes.size()));
    const std::vector<uint8_t> stream = DeflateSmallest(bytes, DeflateFormat::Raw);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

std::vector<uint8_t> PackPicture(const GifPicture& picture)
{
    return PackBytes(PictureToBytes(picture));
}
