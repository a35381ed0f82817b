// The encoder's files decode to the pictures they were made from.

#include <gtest/gtest.h>

#include <random>

#include "tests/support/GifTestSupport.h"

using namespace giftest;

namespace {

// Colour indices of a decoded picture, found back through the palette.
std::vector<int> IndicesOf(const Decoded& d, const std::vector<uint8_t>& palette)
{
    std::vector<int> indices;
    for (const Rgb& p : d.rows) {
        int found = -1;
        for (size_t i = 0; i + 2 < palette.size() && found < 0; i += 3)
            if (palette[i] == p.r && palette[i + 1] == p.g && palette[i + 2] == p.b)
                found = int(i / 3);
        indices.push_back(found);
    }
    return indices;
}

std::vector<uint8_t> DistinctPalette(int colours)
{
    std::vector<uint8_t> palette;
    for (int i = 0; i < colours; i++)
        palette.insert(palette.end(), {uint8_t(i), uint8_t(i * 3 + 1), uint8_t(255 - i)});
    return palette;
}

int MinCodeSizeFor(int colours)
{
    int m = 2;
    while ((1 << m) < colours)
        m++;
    return m;
}

struct RoundTripCase {
    int width;
    int height;
    int colours;
    int runLength;  // 1: noise; larger: runs of one colour, giving long strings
};

void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.width << "x" << c.height << ", " << c.colours << " colours, runs of " << c.runLength;
}

class GifRoundTrip : public testing::TestWithParam<RoundTripCase> { };

TEST_P(GifRoundTrip, DecodesToSamePicture)
{
    const RoundTripCase& c = GetParam();
    std::mt19937 rng(unsigned(c.width * 31 + c.height * 7 + c.colours));
    GifPicture p;
    p.width = c.width;
    p.height = c.height;
    p.palette = DistinctPalette(c.colours);
    uint8_t colour = 0;
    for (int i = 0; i < c.width * c.height; i++) {
        if (i % c.runLength == 0)
            colour = uint8_t(rng() % unsigned(c.colours));
        p.indices.push_back(colour);
    }
    for (bool clearWhenFull : {true, false}) {
        GifEncodeOptions options;
        options.minCodeSize = MinCodeSizeFor(c.colours);
        options.clearWhenFull = clearWhenFull;
        const std::vector<uint8_t> file = EncodeGif(p, options);
        ASSERT_FALSE(file.empty());
        const Decoded d = Decode(file);
        ASSERT_EQ(d.result, GifOk);
        ASSERT_EQ(d.width, c.width);
        ASSERT_EQ(d.height, c.height);
        const std::vector<int> decoded = IndicesOf(d, p.palette);
        EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), p.indices.begin()))
            << (clearWhenFull ? "with" : "without") << " clear codes at a full table";
    }
}

INSTANTIATE_TEST_SUITE_P(GifPictures, GifRoundTrip,
                         testing::Values(RoundTripCase{1, 1, 2, 1}, RoundTripCase{3, 7, 2, 1},
                                         RoundTripCase{64, 64, 4, 1}, RoundTripCase{300, 5, 16, 3},
                                         RoundTripCase{129, 97, 256, 1},  // fills the table many times
                                         RoundTripCase{256, 256, 256, 5}, RoundTripCase{200, 150, 7, 40},
                                         RoundTripCase{1000, 40, 32, 2}),
                         [](const testing::TestParamInfo<RoundTripCase>& info) {
                             const RoundTripCase& c = info.param;
                             return "Size" + std::to_string(c.width) + "x" + std::to_string(c.height) + "Colours"
                                    + std::to_string(c.colours) + "Runs" + std::to_string(c.runLength);
                         });

// One colour throughout: every code is one longer than the one before, up to
// strings of about 4000 colours, the longest the table can hold.
TEST(GifRoundTrip, LongestStringsFitTheStack)
{
    GifPicture p;
    p.width = 4096;
    p.height = 2100;
    p.palette = DistinctPalette(4);
    p.indices.assign(size_t(p.width) * size_t(p.height), 3);
    GifEncodeOptions options;
    options.minCodeSize = 2;
    const Decoded d = Decode(EncodeGif(p, options));
    ASSERT_EQ(d.result, GifOk);
    for (const Rgb& px : d.rows)
        ASSERT_EQ(px, (Rgb{3, 10, 252}));
}

// The full table (4096 entries) keeps 12-bit codes and adds nothing until a
// clear code; without clear codes the encoder relies on exactly that.
TEST(GifRoundTrip, FullTableStaysTwelveBits)
{
    std::mt19937 rng(5);
    GifPicture p;
    p.width = 256;
    p.height = 128;
    p.palette = DistinctPalette(256);
    for (int i = 0; i < p.width * p.height; i++)
        p.indices.push_back(uint8_t(rng()));
    GifEncodeOptions options;
    options.clearWhenFull = false;
    const std::vector<uint8_t> file = EncodeGif(p, options);
    // 256 x 128 random bytes need well over 4096 codes: the table fills early on
    const Decoded d = Decode(file);
    ASSERT_EQ(d.result, GifOk);
    EXPECT_EQ(IndicesOf(d, p.palette), std::vector<int>(p.indices.begin(), p.indices.end()));
}

}  // namespace
