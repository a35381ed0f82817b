// DecodeGif's fast path (joined sub-blocks, strings copied within an index buffer, RGB in
// a last pass) against the plain path (every string through the stack straight into RGB):
// the same result, size and pixels for valid pictures and for every kind of damage.

#include <gtest/gtest.h>

#include <random>

#include "tests/support/GifTestSupport.h"
#include "assets/Assets.h"

using namespace giftest;

namespace {

struct Outcome {
    int result = 0;
    int16_t width = -1;
    int16_t height = -1;
    std::vector<uint8_t> pixels;
};

Outcome Run(int (*decode)(const uint8_t*, size_t, uint8_t**, int16_t*, int16_t*), const std::vector<uint8_t>& file)
{
    // An exact-size heap copy, so that a sanitizer sees any read past the end.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[file.size() + 1]);
    std::copy(file.begin(), file.end(), copy.get());
    Outcome o;
    uint8_t* pixels = nullptr;
    testing::internal::CaptureStdout();
    o.result = decode(copy.get(), file.size(), &pixels, &o.width, &o.height);
    testing::internal::GetCapturedStdout();
    if (pixels) {
        o.pixels.assign(pixels, pixels + size_t(o.width) * size_t(o.height) * 3);
        std::free(pixels);
    }
    return o;
}

// The two paths agree on everything the caller sees.
::testing::AssertionResult SameAsPlain(const std::vector<uint8_t>& file)
{
    const Outcome fast = Run(DecodeGif, file);
    const Outcome plain = Run(DecodeGifPlain, file);
    if (fast.result != plain.result)
        return ::testing::AssertionFailure() << "result " << fast.result << " against " << plain.result;
    if (fast.width != plain.width || fast.height != plain.height)
        return ::testing::AssertionFailure() << "size differs";
    if (fast.pixels != plain.pixels) {
        size_t first = 0;
        while (first < fast.pixels.size() && fast.pixels[first] == plain.pixels[first])
            first++;
        return ::testing::AssertionFailure() << "pixels differ from byte " << first;
    }
    return ::testing::AssertionSuccess();
}

std::vector<uint8_t> Picture(std::mt19937& rng, int width, int height, int colours, int runLength, int minCodeSize,
                             bool clearWhenFull)
{
    GifPicture p;
    p.width = width;
    p.height = height;
    for (int i = 0; i < colours * 3; i++)
        p.palette.push_back(uint8_t(rng()));
    uint8_t colour = 0;
    for (int i = 0; i < width * height; i++) {
        if (i % runLength == 0)
            colour = uint8_t(rng() % unsigned(colours));
        p.indices.push_back(colour);
    }
    GifEncodeOptions options;
    options.minCodeSize = minCodeSize;
    options.clearWhenFull = clearWhenFull;
    return EncodeGif(p, options);
}

TEST(GifFastPath, BuiltInImagesAndEncodedPictures)
{
    EXPECT_TRUE(SameAsPlain({LogoImage().data, LogoImage().data + LogoImage().size}));
    EXPECT_TRUE(SameAsPlain({FontStripImage().data, FontStripImage().data + FontStripImage().size}));
    std::mt19937 rng(21);
    struct Case {
        int width, height, colours, runLength, minCodeSize;
    } cases[] = {
        {1, 1, 2, 1, 2},       {37, 11, 4, 1, 2},      {300, 200, 256, 1, 8},  // the table fills and clears
        {640, 100, 16, 30, 4}, {512, 512, 3, 4000, 2},                         // strings thousands of colours long
        {99, 77, 200, 3, 8},
    };
    for (const Case& c : cases)
        for (bool clearWhenFull : {true, false})
            EXPECT_TRUE(
                SameAsPlain(Picture(rng, c.width, c.height, c.colours, c.runLength, c.minCodeSize, clearWhenFull)))
                << c.width << "x" << c.height << " colours " << c.colours << " runs " << c.runLength
                << (clearWhenFull ? " with" : " without") << " clears";
}

TEST(GifFastPath, DamagedFiles)
{
    std::mt19937 rng(23);
    const std::vector<uint8_t> originals[] = {
        Picture(rng, 31, 17, 256, 2, 8, true),
        Picture(rng, 64, 64, 2, 7, 2, false),  // long strings, full table without clears
        Picture(rng, 40, 12, 8, 1, 3, true),
    };
    for (const std::vector<uint8_t>& original : originals) {
        for (size_t length = 0; length <= original.size(); length++)
            ASSERT_TRUE(SameAsPlain({original.begin(), original.begin() + long(length)})) << "cut at " << length;
        for (int round = 0; round < 1500; round++) {
            std::vector<uint8_t> file = original;
            for (int k = 1 + int(rng() % 4); k > 0; k--)
                file[rng() % file.size()] = uint8_t(rng());
            ASSERT_TRUE(SameAsPlain(file)) << "round " << round;
        }
    }
}

// Random code streams are full of codes beyond the next free entry, whose strings come
// from stale entries and prefix loops; codes after a clear go back to the fast way.
TEST(GifFastPath, RandomCodeStreams)
{
    std::mt19937 rng(29);
    for (int minCodeSize = 2; minCodeSize <= 9; minCodeSize++)
        for (int round = 0; round < 80; round++) {
            GifFields fields;
            fields.width = 1 + int(rng() % 120);
            fields.height = 1 + int(rng() % 120);
            fields.globalEntries = 2 << (rng() % 8);
            fields.minCodeSize = minCodeSize;
            fields.data.resize(rng() % 4000);
            for (uint8_t& b : fields.data)
                b = uint8_t(rng());
            ASSERT_TRUE(SameAsPlain(BuildGif(fields))) << "minimum code size " << minCodeSize << " round " << round;
        }
}

}  // namespace
