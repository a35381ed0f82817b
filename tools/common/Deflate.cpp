/*
 * Compresses a byte vector in one call to Zopfli and returns the stream as a vector.
 */
#include "tools/common/Deflate.h"

#include <cstdlib>

#include <zopfli/zopfli.h>

std::vector<uint8_t> DeflateSmallest(const std::vector<uint8_t>& bytes, DeflateFormat format)
{
    ZopfliOptions options;
    ZopfliInitOptions(&options);  // 15 rounds: the default, and a few seconds for the logo
    unsigned char* packed = nullptr;
    size_t packedSize = 0;
    ZopfliCompress(&options, format == DeflateFormat::Zlib ? ZOPFLI_FORMAT_ZLIB : ZOPFLI_FORMAT_DEFLATE, bytes.data(),
                   bytes.size(), &packed, &packedSize);
    std::vector<uint8_t> out(packed, packed + packedSize);
    // Zopfli's buffer comes from malloc and belongs to the caller, so free must release it.
    std::free(packed);
    return out;
}
