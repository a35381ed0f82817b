// Feeds any bytes to the GIF decoder; a decoded image is read across its whole extent, so
// that a buffer too small for its width and height shows up under AddressSanitizer. A few
// bytes can declare 32767 x 32767 pixels (3 GB, left untouched and so cheap), hence the stride.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "image/GifDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t* pixels = nullptr;
    int16_t width = 0, height = 0;
    if (DecodeGif(data, size, &pixels, &width, &height) == GifOk) {
        const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
        const size_t stride = bytes / 4096 + 1;
        volatile uint8_t sum = 0;
        for (size_t i = 0; i < bytes; i += stride)
            sum = sum + pixels[i];
        sum = sum + pixels[bytes - 1];
        std::free(pixels);
    }
    return 0;
}
