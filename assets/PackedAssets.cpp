/*
 * Turns packed bytes into unpacked ones, and pictures into bytes and back. A logo goes through
 * UnpackAsset, then PictureFromBytes. A failure in the first gives an empty vector, which the
 * second rejects as shorter than its header, so checking the final width covers both.
 */
#include "assets/PackedAssets.h"

#include "base/ByteOrder.h"
#include "assets/Inflate.h"

namespace {

// The built-in assets are far below this; a larger claim is a malformed header.
constexpr uint32_t MaxUnpackedSize = 16u << 20;

}  // namespace

std::vector<uint8_t> UnpackAsset(const uint8_t* packed, size_t size)
{
    if (!packed || size < PackedSizeBytes)
        return {};
    const uint32_t unpacked = ReadLe32(packed);
    // Checked before the allocation, so a malformed size cannot ask for up to 4 GiB.
    if (unpacked > MaxUnpackedSize)
        return {};
    std::vector<uint8_t> bytes(unpacked);
    if (!Inflate(packed + PackedSizeBytes, size - PackedSizeBytes, bytes.data(), bytes.size()))
        return {};
    return bytes;
}

GifPicture PictureFromBytes(const std::vector<uint8_t>& bytes)
{
    GifPicture picture;
    if (bytes.size() < PictureHeaderBytes)
        return picture;
    const uint32_t width = ReadLe16(bytes.data()), height = ReadLe16(bytes.data() + 2);
    const uint32_t paletteBytes = ReadLe16(bytes.data() + 4);
    // Must match exactly: 615 x 172 with a 768-byte palette needs 6 + 768 + 105780 = 106554 bytes.
    if (bytes.size() != PictureHeaderBytes + paletteBytes + size_t(width) * height)
        return picture;
    const auto palette = bytes.begin() + PictureHeaderBytes;
    picture.palette.assign(palette, palette + paletteBytes);
    picture.indices.assign(palette + paletteBytes, bytes.end());
    // Set only once everything has passed, because a width of 0 marks failure.
    picture.width = int(width);
    picture.height = int(height);
    return picture;
}

std::vector<uint8_t> PictureToBytes(const GifPicture& picture)
{
    std::vector<uint8_t> out;
    AppendLe16(out, uint16_t(picture.width));
    AppendLe16(out, uint16_t(picture.height));
    AppendLe16(out, uint16_t(picture.palette.size()));
    out.insert(out.end(), picture.palette.begin(), picture.palette.end());
    out.insert(out.end(), picture.indices.begin(), picture.indices.end());
    return out;
}
