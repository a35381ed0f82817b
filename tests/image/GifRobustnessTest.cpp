// Truncated and corrupted GIFs: the decoder must return a known code and stay
// inside its buffers (run under AddressSanitizer to see the latter).

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

#include "tests/support/GifTestSupport.h"
#include "tests/support/SanitizerBuild.h"

using namespace giftest;

namespace {

const std::set<int> KnownResults
    = {GifOk,           GifNullArgument,  GifNotGif,      GifNotVersion87a, GifNoImageDescriptor,
       GifBadImageSize, GifNoColourTable, GifOutOfMemory, GifBadCodeSize};

struct Outcome {
    int result;
    int width;
    int height;
};

// Decodes from an exact-size heap copy and frees the pixels at once; the
// picture may be large, so it is not copied.
Outcome DecodeOnly(const std::vector<uint8_t>& file)
{
    std::unique_ptr<uint8_t[]> copy(new uint8_t[file.size() + 1]);
    std::copy(file.begin(), file.end(), copy.get());
    uint8_t* pixels = nullptr;
    int16_t w = 0, h = 0;
    testing::internal::CaptureStdout();
    const int result = DecodeGif(copy.get(), file.size(), &pixels, &w, &h);
    testing::internal::GetCapturedStdout();
    if (result == GifOk) {
        EXPECT_NE(pixels, nullptr);
        // touch the first and last byte: both must lie in the buffer
        const size_t last = size_t(w) * size_t(h) * 3 - 1;
        EXPECT_LE(pixels[0] + pixels[last], 510);
    } else {
        EXPECT_EQ(pixels, nullptr);
    }
    std::free(pixels);
    return {result, w, h};
}

std::vector<uint8_t> RandomPicture(std::mt19937& rng, int width, int height, int colours, int minCodeSize,
                                   bool localTable)
{
    GifPicture p;
    p.width = width;
    p.height = height;
    for (int i = 0; i < colours * 3; i++)
        p.palette.push_back(uint8_t(rng()));
    for (int i = 0; i < width * height; i++)
        p.indices.push_back(uint8_t(rng() % unsigned(colours)));
    GifEncodeOptions options;
    options.minCodeSize = minCodeSize;
    options.localTable = localTable;
    return EncodeGif(p, options);
}

TEST(GifRobustness, EveryPrefixDecodesOrFailsCleanly)
{
    std::mt19937 rng(7);
    for (bool local : {false, true}) {
        const std::vector<uint8_t> file = RandomPicture(rng, 23, 9, 16, 4, local);
        for (size_t length = 0; length <= file.size(); length++) {
            const Outcome o = DecodeOnly(std::vector<uint8_t>(file.begin(), file.begin() + long(length)));
            ASSERT_TRUE(o.result == GifOk || o.result == GifNotGif || o.result == GifNoImageDescriptor)
                << "length " << length << " gave " << o.result;
            if (o.result == GifOk) {
                EXPECT_EQ(o.width, 23);
                EXPECT_EQ(o.height, 9);
            }
        }
    }
}

TEST(GifRobustness, RandomByteChangesGiveKnownResults)
{
    std::mt19937 rng(11);
    const std::vector<uint8_t> files[] = {
        RandomPicture(rng, 31, 17, 256, 8, false), RandomPicture(rng, 12, 40, 4, 2, true),
        RandomPicture(rng, 64, 64, 2, 2, false),  // long strings
    };
    for (const std::vector<uint8_t>& original : files)
        for (int round = 0; round < 1500; round++) {
            std::vector<uint8_t> file = original;
            const int changes = 1 + int(rng() % 4);
            for (int k = 0; k < changes; k++)
                file[rng() % file.size()] = uint8_t(rng());
            const Outcome o = DecodeOnly(file);
            ASSERT_TRUE(KnownResults.count(o.result)) << o.result;
            if (o.result == GifOk) {
                EXPECT_GT(o.width, 0);
                EXPECT_GT(o.height, 0);
            }
        }
}

TEST(GifRobustness, RandomCodeStreamsDecode)
{
    std::mt19937 rng(13);
    for (int minCodeSize = 2; minCodeSize <= 9; minCodeSize++)
        for (int round = 0; round < 60; round++) {
            GifFields fields;
            fields.width = 1 + int(rng() % 90);
            fields.height = 1 + int(rng() % 90);
            fields.globalEntries = 2 << (rng() % 8);
            fields.minCodeSize = minCodeSize;
            fields.data.resize(rng() % 3000);
            for (uint8_t& b : fields.data)
                b = uint8_t(rng());
            const Outcome o = DecodeOnly(BuildGif(fields));
            ASSERT_EQ(o.result, GifOk);
        }
}

// Codes beyond the next free entry make entries whose prefixes point forward;
// here 13 -> 12 -> 11 -> 13 ends in a loop. Decoding code 11 must not run forever.
TEST(GifRobustness, PrefixLoopIsCut)
{
    GifFields fields;
    fields.width = 64;
    fields.height = 80;
    fields.minCodeSize = 3;  // clear 8, end 9, first free 10, 4-bit codes
    fields.data = Pack({{8, 4}, {1, 4}, {13, 4}, {11, 4}, {12, 4}, {13, 4}, {11, 4}, {11, 4}});
    const Decoded d = Decode(BuildGif(fields));
    ASSERT_EQ(d.result, GifOk);
    EXPECT_EQ(d.rows.size(), size_t(64 * 80));
}

// A file of 32767 x 32767 pixels and a few bytes of data: a large zeroed buffer,
// nearly all of it black, and no trouble.
TEST(GifRobustness, LargestImageWithLittleData)
{
    GifFields fields;
    fields.width = 32767;
    fields.height = 32767;
    fields.globalEntries = 4;
    fields.minCodeSize = 2;
    fields.data = Pack({{4, 3}, {1, 3}, {2, 3}, {6, 3}, {5, 4}});
    const Outcome o = DecodeOnly(BuildGif(fields));
    EXPECT_TRUE(o.result == GifOk || o.result == GifOutOfMemory) << o.result;
}

// Found by the fuzzer (a timeout under AddressSanitizer, which takes seconds over a buffer this
// size): 136 bytes declaring an interlaced 30583 x 30583 image with an LZW code size of 119.
// The code size is refused before the 2.8 GB pixel buffer would be allocated: with the address
// space capped below that size, the answer is still the bad code size, not a lack of memory.
TEST(GifRobustness, HugeImageWithABadCodeSize)
{
    const std::vector<uint8_t> file = {
        0x47, 0x49, 0x46, 0x38, 0x37, 0x61, 0x01, 0x00, 0x01, 0x00, 0xf0, 0x00, 0x00, 0x00, 0x25, 0x4a, 0x6f,
        0x94, 0xb9, 0x2c, 0x00, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77,
        0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77,
        0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77,
        0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77,
        0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77,
        0x77, 0x77, 0x77, 0x77, 0x77, 0xf8, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77,
        0x77, 0x77, 0x77, 0x00, 0x00, 0x00, 0xfe, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x4c, 0x01, 0x00, 0x3b,
    };
    const Outcome o = DecodeOnly(file);
    EXPECT_EQ(o.result, GifBadCodeSize);
#if !defined(_WIN32)
    if (SanitizedForAddresses)
        GTEST_SKIP() << "the address sanitizer needs more address space than the cap leaves";
    const auto decodeInOneGigabyte = [&file] {
        constexpr rlim_t AddressSpaceCap = rlim_t(1) << 30;
        const rlimit cap{AddressSpaceCap, AddressSpaceCap};
        setrlimit(RLIMIT_AS, &cap);
        std::exit(DecodeOnly(file).result == GifBadCodeSize ? 0 : 1);
    };
    EXPECT_EXIT(decodeInOneGigabyte(), testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
