#include "assets/PackedAssets.h"

#include "assets/Inflate.h"

namespace {

// The built-in assets are far below this; a larger claim is a malformed header.
constexpr uint32_t MaxUnpackedSize = 16u << 20;

uint32_t Read16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

void Put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

}  // namespace

std::vector<uint8_t> UnpackAsset(const uint8_t* packed, size_t size)
{
    if (!packed || size < PackedSizeBytes)
        return {};
    const uint32_t unpacked = Read16(packed) | Read16(packed + 2) << 16;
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
    const uint32_t width = Read16(bytes.data()), height = Read16(bytes.data() + 2);
    const uint32_t paletteBytes = Read16(bytes.data() + 4);
    if (bytes.size() != PictureHeaderBytes + paletteBytes + size_t(width) * height)
        return picture;
    const auto palette = bytes.begin() + PictureHeaderBytes;
    picture.palette.assign(palette, palette + paletteBytes);
    picture.indices.assign(palette + paletteBytes, bytes.end());
    picture.width = int(width);
    picture.height = int(height);
    return picture;
}

std::vector<uint8_t> PictureToBytes(const GifPicture& picture)
{
    std::vector<uint8_t> out;
    Put16(out, uint32_t(picture.width));
    Put16(out, uint32_t(picture.height));
    Put16(out, uint32_t(picture.palette.size()));
    out.insert(out.end(), picture.palette.begin(), picture.palette.end());
    out.insert(out.end(), picture.indices.begin(), picture.indices.end());
    return out;
}
