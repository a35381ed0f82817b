// Feeds any bytes to the GIF decoder; a decoded image is read across its whole extent, so
// that a buffer too small for its width and height shows up under AddressSanitizer. A few
// bytes can declare 32767 x 32767 pixels (3 GB, left untouched and so cheap), hence the stride.
// Pictures up to a size worth comparing are decoded on the plain path too, which must give
// the same result and pixels as the fast one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "image/GifDecoder.h"

namespace {

constexpr size_t ComparedBytes = size_t(16) << 20;

void CompareWithPlainPath(const uint8_t* data, size_t size, int result, const uint8_t* pixels, size_t bytes)
{
    uint8_t* plainPixels = nullptr;
    int16_t width = 0, height = 0;
    if (DecodeGifPlain(data, size, &plainPixels, &width, &height) != result)
        std::abort();
    if (result == GifOk && std::memcmp(pixels, plainPixels, bytes) != 0)
        std::abort();
    std::free(plainPixels);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t* pixels = nullptr;
    int16_t width = 0, height = 0;
    const int result = DecodeGif(data, size, &pixels, &width, &height);
    size_t bytes = 0;
    if (result == GifOk) {
        bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
        const size_t stride = bytes / 4096 + 1;
        volatile uint8_t sum = 0;
        for (size_t i = 0; i < bytes; i += stride)
            sum = sum + pixels[i];
        sum = sum + pixels[bytes - 1];
    }
    if (bytes <= ComparedBytes)
        CompareWithPlainPath(data, size, result, pixels, bytes);
    std::free(pixels);
    return 0;
}
