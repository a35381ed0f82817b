// Decode time of the built-in logo (615 x 172), in bytes of RGB output per second.
//   image_bench [--benchmark_repetitions=5]
// With giflib installed, the same file is also decoded by DGifSlurp and looked up
// into RGB the same way, so the two figures compare like for like.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "assets/Assets.h"
#include "image/GifDecoder.h"

#ifdef QUILL_HAVE_GIFLIB
#include <gif_lib.h>
#endif

namespace {

void DecodeLogo(benchmark::State& state)
{
    size_t outputBytes = 0;
    for (auto _ : state) {
        uint8_t* pixels = nullptr;
        int16_t w = 0, h = 0;
        if (DecodeGif(LogoImage.data, LogoImage.size, &pixels, &w, &h) != GifOk) {
            state.SkipWithError("logo does not decode");
            break;
        }
        benchmark::DoNotOptimize(pixels);
        outputBytes = size_t(w) * size_t(h) * 3;
        std::free(pixels);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * outputBytes));
}
BENCHMARK(DecodeLogo);

#ifdef QUILL_HAVE_GIFLIB

struct MemoryReader {
    const unsigned char* data;
    size_t size;
    size_t pos;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int length)
{
    auto* r = static_cast<MemoryReader*>(gif->UserData);
    const size_t n = std::min(size_t(length), r->size - r->pos);
    std::memcpy(out, r->data + r->pos, n);
    r->pos += n;
    return int(n);
}

void DecodeLogoGiflib(benchmark::State& state)
{
    size_t outputBytes = 0;
    for (auto _ : state) {
        MemoryReader reader{LogoImage.data, LogoImage.size, 0};
        int error = 0;
        GifFileType* gif = DGifOpen(&reader, ReadFromMemory, &error);
        if (!gif || DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
            state.SkipWithError("giflib cannot read the logo");
            break;
        }
        const SavedImage& image = gif->SavedImages[0];
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        const int w = image.ImageDesc.Width, h = image.ImageDesc.Height;
        // RGB, bottom row first, as DecodeGif delivers it
        uint8_t* pixels = static_cast<uint8_t*>(std::malloc(size_t(w) * size_t(h) * 3));
        for (int y = 0; y < h; y++) {
            const GifByteType* in = image.RasterBits + size_t(y) * size_t(w);
            uint8_t* out = pixels + size_t(h - 1 - y) * size_t(w) * 3;
            for (int x = 0; x < w; x++) {
                const GifColorType& c = map->Colors[in[x]];
                out[3 * x] = c.Red;
                out[3 * x + 1] = c.Green;
                out[3 * x + 2] = c.Blue;
            }
        }
        benchmark::DoNotOptimize(pixels);
        outputBytes = size_t(w) * size_t(h) * 3;
        std::free(pixels);
        DGifCloseFile(gif, &error);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * outputBytes));
}
BENCHMARK(DecodeLogoGiflib);

#endif

} // namespace

BENCHMARK_MAIN();
