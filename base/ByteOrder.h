// Little-endian 16- and 32-bit values in byte buffers, as the file formats the intro and its
// tools read and write (XM, GIF, ICO, WAV, the packed assets) store them.
#pragma once
#include <cstdint>
#include <vector>

inline uint16_t ReadLe16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

inline uint32_t ReadLe32(const uint8_t* p)
{
    return uint32_t(ReadLe16(p)) | uint32_t(ReadLe16(p + 2)) << 16;
}

inline void AppendLe16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

inline void AppendLe32(std::vector<uint8_t>& out, uint32_t value)
{
    AppendLe16(out, uint16_t(value));
    AppendLe16(out, uint16_t(value >> 16));
}
