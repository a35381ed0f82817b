// Decode time of GIF images, in bytes of RGB output per second: the built-in logo
// (615 x 172) and a large generated picture (1920 x 1080, 256 colours: smooth
// gradients, dithered shading and flat areas, so that the code stream holds short and
// long strings alike).
//   image_bench [--benchmark_repetitions=5]
// With giflib installed, the same files are also decoded by DGifSlurp and looked up
// into RGB the same way, so the two figures compare like for like. DecodePlain* show
// the plain path that the decoder's faster one is checked against.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "assets/Assets.h"
#include "image/GifDecoder.h"
#include "image/GifEncoder.h"

#ifdef QUILL_HAVE_GIFLIB
#include <gif_lib.h>
#endif

namespace {

constexpr int LargeWidth = 1920;
constexpr int LargeHeight = 1080;

// Bands of flat colour at the top, a smooth two-wave gradient in the middle, and the same
// gradient shaded with a 4 x 4 ordered dither at the bottom.
std::vector<uint8_t> MakeLargePicture()
{
    static const int Bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    GifPicture p;
    p.width = LargeWidth;
    p.height = LargeHeight;
    for (int i = 0; i < 256; i++) {
        p.palette.push_back(uint8_t(i));
        p.palette.push_back(uint8_t(255 - i));
        p.palette.push_back(uint8_t(i * 5));
    }
    p.indices.resize(size_t(LargeWidth) * LargeHeight);
    for (int y = 0; y < LargeHeight; y++)
        for (int x = 0; x < LargeWidth; x++) {
            const double wave = 128.0 + 60.0 * std::sin(x / 37.0) + 60.0 * std::sin(y / 23.0 + x / 91.0);
            int index;
            if (y < LargeHeight / 4)
                index = (x / 120 + y / 30) * 17;
            else if (y < LargeHeight / 2)
                index = int(wave);
            else
                index = int(wave / 4.0 + Bayer[y % 4][x % 4] / 16.0) * 4;
            p.indices[size_t(y) * LargeWidth + size_t(x)] = uint8_t(index);
        }
    return EncodeGif(p);
}

const std::vector<uint8_t>& LargePicture()
{
    static const std::vector<uint8_t> file = MakeLargePicture();
    return file;
}

template <int (*decode)(const uint8_t*, size_t, uint8_t**, int16_t*, int16_t*)>
void Decode(benchmark::State& state, const uint8_t* data, size_t size)
{
    size_t outputBytes = 0;
    for (auto _ : state) {
        uint8_t* pixels = nullptr;
        int16_t w = 0, h = 0;
        if (decode(data, size, &pixels, &w, &h) != GifOk) {
            state.SkipWithError("image does not decode");
            break;
        }
        benchmark::DoNotOptimize(pixels);
        outputBytes = size_t(w) * size_t(h) * 3;
        std::free(pixels);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * outputBytes));
}

void DecodeLogo(benchmark::State& state)
{
    Decode<DecodeGif>(state, LogoImage().data, LogoImage().size);
}
BENCHMARK(DecodeLogo);
void DecodeLarge(benchmark::State& state)
{
    Decode<DecodeGif>(state, LargePicture().data(), LargePicture().size());
}
BENCHMARK(DecodeLarge);
void DecodePlainLogo(benchmark::State& state)
{
    Decode<DecodeGifPlain>(state, LogoImage().data, LogoImage().size);
}
BENCHMARK(DecodePlainLogo);
void DecodePlainLarge(benchmark::State& state)
{
    Decode<DecodeGifPlain>(state, LargePicture().data(), LargePicture().size());
}
BENCHMARK(DecodePlainLarge);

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

void DecodeGiflib(benchmark::State& state, const uint8_t* data, size_t size)
{
    size_t outputBytes = 0;
    for (auto _ : state) {
        MemoryReader reader{data, size, 0};
        int error = 0;
        GifFileType* gif = DGifOpen(&reader, ReadFromMemory, &error);
        if (!gif || DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
            state.SkipWithError("giflib cannot read the image");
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

void DecodeLogoGiflib(benchmark::State& state)
{
    DecodeGiflib(state, LogoImage().data, LogoImage().size);
}
BENCHMARK(DecodeLogoGiflib);
void DecodeLargeGiflib(benchmark::State& state)
{
    DecodeGiflib(state, LargePicture().data(), LargePicture().size());
}
BENCHMARK(DecodeLargeGiflib);

#endif

}  // namespace

BENCHMARK_MAIN();
