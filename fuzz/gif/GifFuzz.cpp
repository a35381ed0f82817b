// Feeds any bytes to the GIF decoder; a decoded image is read across its whole extent, so
// that a buffer too small for its width and height shows up under AddressSanitizer (with a
// stride, so that a large picture stays cheap). Pictures up to a size worth comparing are
// decoded on the plain path too, which must give the same result and pixels as the fast one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "base/ByteOrder.h"
#include "image/GifDecoder.h"

namespace {

constexpr size_t ComparedBytes = size_t(16) << 20;

// Inputs that declare more pixels than this are skipped. A few bytes can declare 32767 x 32767
// pixels: the decoder then allocates 3 GB, which AddressSanitizer takes seconds to map and
// poison, and such inputs would slow the whole run down to a few dozen inputs a second. The
// decoder's handling of large pictures is the same code as for small ones, and the unit tests
// decode the largest size.
constexpr size_t MaxDeclaredPixels = size_t(16) << 20;

constexpr size_t HeaderSize = 13;
constexpr size_t DescriptorSize = 10;
constexpr uint8_t ColourTableFlag = 0x80;
constexpr uint8_t TableSizeMask = 0x07;

// The pixel count the image descriptor declares, where the decoder would find it; 0 when the
// data end before it.
size_t DeclaredPixels(const uint8_t* data, size_t size)
{
    if (size < HeaderSize)
        return 0;
    size_t pos = HeaderSize;
    if (data[10] & ColourTableFlag)
        pos += (size_t(2) << (data[10] & TableSizeMask)) * 3;
    if (pos > size || size - pos < DescriptorSize)
        return 0;
    const size_t width = ReadLe16(data + pos + 5);
    const size_t height = ReadLe16(data + pos + 7);
    return width * height;
}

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
    if (DeclaredPixels(data, size) > MaxDeclaredPixels)
        return -1;  // not added to the corpus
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
