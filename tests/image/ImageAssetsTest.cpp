// The two built-in images: their format, their sizes, and that the generator
// still makes exactly the committed files.

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/GifTestSupport.h"
#include "assets/Assets.h"
#include "tools/gifgen/FontStrip.h"
#include "tools/gifgen/Logo.h"

using namespace giftest;

namespace {

// Decodes the embedded logo and font strip, inspects their raw header bytes, and compares freshly
// encoded generator output with the embedded data. Bytes copies an asset into the vector that the
// decoding helper and the comparisons work on. The size and layout checks run once per row of
// Assets; the regeneration and glyph checks name their images directly.
std::vector<uint8_t> Bytes(const EmbeddedAsset& asset)
{
    return std::vector<uint8_t>(asset.data, asset.data + asset.size);
}

struct AssetCase {
    const char* name;
    const EmbeddedAsset& (*asset)();
    int width;
    int height;
};

const AssetCase Assets[] = {
    {"Logo", LogoImage, LogoWidth, LogoHeight},
    {"FontStrip", FontStripImage, FontStripWidth, FontStripHeight},
};

void PrintTo(const AssetCase& c, std::ostream* os)
{
    *os << c.name;
}

class ImageAsset : public testing::TestWithParam<AssetCase> { };

TEST_P(ImageAsset, DecodesToItsSize)
{
    const Decoded d = Decode(Bytes(GetParam().asset()));
    ASSERT_EQ(d.result, GifOk);
    EXPECT_EQ(d.width, GetParam().width);
    EXPECT_EQ(d.height, GetParam().height);
}

// GIF87a, a 256-entry global table, the descriptor right after it without a
// local table, minimum code size 8, and a clear code first.
TEST_P(ImageAsset, HasTheExpectedLayout)
{
    const std::vector<uint8_t> f = Bytes(GetParam().asset());
    // The highest index read below is 781 + 13 = 794, so a shorter file has to stop here.
    ASSERT_GT(f.size(), 13u + 768 + 10 + 3);
    EXPECT_EQ(std::memcmp(f.data(), "GIF87a", 6), 0);
    // Bit 7 announces the global table; the low three bits hold 7, giving 2^(7+1) = 256 entries of
    // 3 bytes, the 768 used below.
    EXPECT_EQ(f[10] & 0x87, 0x87);
    const size_t descriptor = 13 + 768;
    EXPECT_EQ(f[descriptor], 0x2C);
    EXPECT_EQ(f[descriptor + 9] & 0x80, 0);
    EXPECT_EQ(f[descriptor + 10], 8);
    // Offset 11 holds the first data block's length, so the codes start at 12. They are 9 bits
    // wide, lowest bit first: 256 is a zero byte followed by a set bit 0.
    const unsigned firstCode = f[descriptor + 12] | (f[descriptor + 13] & 1) << 8;
    EXPECT_EQ(firstCode, 256u);
}

INSTANTIATE_TEST_SUITE_P(ImageEmbedded, ImageAsset, testing::ValuesIn(Assets),
                         [](const testing::TestParamInfo<AssetCase>& info) { return std::string(info.param.name); });

TEST(ImageAssets, RegeneratingGivesCommittedBytes)
{
    // With EXPECT_TRUE around the comparison, a mismatch prints the commands to run instead of the
    // bytes.
    EXPECT_TRUE(EncodeGif(MakeLogo()) == Bytes(LogoImage()))
        << "run quill-gifgen --assets assets, then quill-assetpack --assets assets";
    EXPECT_TRUE(EncodeGif(MakeFontStrip()) == Bytes(FontStripImage()))
        << "run quill-gifgen --assets assets, then quill-assetpack --assets assets";
}

TEST(ImageAssets, FontCellsHoldLightGlyphsOnBlack)
{
    const Decoded d = Decode(Bytes(FontStripImage()));
    ASSERT_EQ(d.result, GifOk);
    const std::string alphabet = FontAlphabet;
    ASSERT_EQ(alphabet.size(), 50u);
    for (size_t cell = 0; cell < alphabet.size(); cell++) {
        int lit = 0;
        // The inner loop also stops at the image width, as the last cell may be cut short.
        for (int y = 0; y < FontStripHeight; y++)
            for (int x = int(cell) * FontCellWidth; x < std::min(int(cell + 1) * FontCellWidth, d.width); x++) {
                const Rgb p = d.At(x, y);
                if (p == Black)
                    continue;
                lit++;
                EXPECT_TRUE(p.r == p.g && p.g == p.b && p.r >= 180) << "cell " << cell << " at " << x << "," << y;
            }
        if (alphabet[cell] == ' ')
            EXPECT_EQ(lit, 0) << "cell " << cell;
        else
            EXPECT_GE(lit, 6) << "cell " << cell << " '" << alphabet[cell] << "'";
    }
}

}  // namespace
