// The decoder's LZW rules and result codes, on GIFs built byte by byte.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/GifTestSupport.h"

using namespace giftest;

namespace {

// ---- LZW rules: a hand-made code stream and the colour indices it must give ----

struct LzwCase {
    const char* name;
    int minCodeSize;
    int tableEntries;
    int width;
    int height;
    std::vector<Code> codes;
    std::vector<int> expected;  // colour indices, top row first; -1 = black
};

// Minimum code size 2: clear 4, end 5, first free 6, codes start 3 bits wide.
const LzwCase LzwCases[] = {
    // after code 6 the table holds 8 entries, so the next codes are 4 bits wide
    {"StringsAndWidening", 2, 4, 5, 1, {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {3, 4}, {5, 4}}, {1, 2, 1, 2, 3}},
    {"EndCodeMidStreamIsSkipped", 2, 4, 3, 1, {{4, 3}, {1, 3}, {5, 3}, {2, 3}, {5, 3}, {3, 3}}, {1, 2, 3}},
    {"CodeEqualToNextOfLiteral", 2, 4, 3, 1, {{4, 3}, {1, 3}, {6, 3}}, {1, 1, 1}},
    // 8 is not in the table yet: previous string (1 2) plus its first colour
    {"CodeEqualToNextOfString", 2, 4, 7, 1, {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {8, 4}}, {1, 2, 1, 2, 1, 2, 1}},
    {"FirstCodeAfterClearAtFirstFreeIsZero", 2, 4, 3, 1, {{4, 3}, {6, 3}, {4, 3}, {7, 3}, {1, 3}}, {0, 0, 1}},
    // the clear resets the width to 3 bits and entry 6 to the new string (3 2)
    {"ClearResetsTableAndWidth",
     2,
     4,
     9,
     1,
     {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {3, 4}, {4, 4}, {3, 3}, {2, 3}, {6, 3}},
     {1, 2, 1, 2, 3, 3, 2, 3, 2}},
    {"StreamWithoutClearCodeStartsAsAfterClear", 2, 4, 4, 1, {{1, 3}, {2, 3}, {6, 3}}, {1, 2, 1, 2}},
    {"RepeatedClearCodesAreNotColours", 2, 4, 1, 1, {{4, 3}, {4, 3}, {5, 3}, {3, 3}}, {3}},
    // 6 bits of codes, then 2 padding bits: too few for a code
    {"PaddingBitsProduceNothing", 2, 4, 2, 1, {{4, 3}, {1, 3}}, {1, -1}},
    {"PixelsBeyondImageAreDropped", 2, 4, 2, 1, {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {6, 3}}, {1, 2}},
    // 15 bits: the one padding bit is too few for another code
    {"MissingPixelsAreBlack", 2, 4, 3, 2, {{4, 3}, {1, 3}, {2, 3}, {5, 3}, {5, 3}}, {1, 2, -1, -1, -1, -1}},
    // minimum code size 3 but only 4 colours: index 7 has no colour
    {"IndexBeyondColourTableIsBlack", 3, 4, 2, 1, {{8, 4}, {7, 4}, {1, 4}}, {-1, 1}},
    // minimum code size 3: clear 8, first free 10. 13 lies beyond the table: (2) plus its
    // first colour; 12 then is the string of stale entry 13 (zeroed: colour 0) plus 2.
    // After the clear the table is built afresh: 10 = (3 4), 12 = (3 4) plus 3.
    {"CorruptCodesThenClearDecodeAfresh",
     3,
     8,
     18,
     1,
     {{8, 4}, {1, 4}, {2, 4}, {13, 4}, {12, 4}, {10, 4}, {8, 4}, {3, 4}, {4, 4}, {10, 4}, {12, 4}, {11, 4}, {9, 4}},
     {1, 2, 2, 2, 0, 0, 2, 1, 2, 3, 4, 3, 4, 3, 4, 3, 4, 3}},
    // minimum code size 9: clear 512, first free 514, codes start 10 bits wide
    {"MinimumCodeSize9", 9, 256, 4, 1, {{512, 10}, {3, 10}, {200, 10}, {514, 10}, {513, 10}}, {3, 200, 3, 200}},
};

void PrintTo(const LzwCase& c, std::ostream* os)
{
    *os << c.name;
}

class GifLzw : public testing::TestWithParam<LzwCase> { };

TEST_P(GifLzw, DecodesToExpectedIndices)
{
    const LzwCase& c = GetParam();
    GifFields fields;
    fields.width = c.width;
    fields.height = c.height;
    fields.globalEntries = c.tableEntries;
    fields.minCodeSize = c.minCodeSize;
    fields.data = Pack(c.codes);
    const Decoded d = Decode(BuildGif(fields));
    ASSERT_EQ(d.result, GifOk);
    ASSERT_EQ(d.width, c.width);
    ASSERT_EQ(d.height, c.height);
    for (size_t i = 0; i < c.expected.size(); i++) {
        const Rgb want = c.expected[i] < 0 ? Black : GlobalColour(c.expected[i]);
        EXPECT_EQ(d.rows[i], want) << "pixel " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(GifRules, GifLzw, testing::ValuesIn(LzwCases),
                         [](const testing::TestParamInfo<LzwCase>& info) { return std::string(info.param.name); });

// ---- Result codes ----

// A valid 4 x 1 image: 1 2 1 2.
GifFields SmallGif()
{
    GifFields fields;
    fields.globalEntries = 4;
    fields.minCodeSize = 2;
    fields.data = Pack({{4, 3}, {1, 3}, {2, 3}, {6, 3}, {5, 4}});
    return fields;
}

std::vector<uint8_t> SmallGifWith(void (*change)(GifFields&))
{
    GifFields fields = SmallGif();
    change(fields);
    return BuildGif(fields);
}

constexpr size_t HeaderSize = 13;
constexpr size_t SmallDescriptorAt = HeaderSize + 4 * 3;

struct ResultCase {
    const char* name;
    std::vector<uint8_t> file;
    int expected;
};

std::vector<uint8_t> Cut(std::vector<uint8_t> file, size_t length)
{
    file.resize(length);
    return file;
}

std::vector<uint8_t> ExtensionFirst()
{
    std::vector<uint8_t> file = BuildGif(SmallGif());
    const uint8_t control[] = {0x21, 0xF9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00};
    file.insert(file.begin() + long(SmallDescriptorAt), std::begin(control), std::end(control));
    return file;
}

const ResultCase ResultCases[] = {
    {"Valid", BuildGif(SmallGif()), GifOk},
    {"ShorterThanHeaderIsNotGif", Cut(BuildGif(SmallGif()), HeaderSize - 1), GifNotGif},
    {"EmptyIsNotGif", {}, GifNotGif},
    {"WrongSignature",
     [] {
         auto f = BuildGif(SmallGif());
         f[2] = 'X';
         return f;
     }(),
     GifNotGif},
    {"Gif89aRefused", SmallGifWith([](GifFields& s) { s.version = "89a"; }), GifNotVersion87a},
    {"ExtensionBeforeDescriptor", ExtensionFirst(), GifNoImageDescriptor},
    {"EndsAfterHeader", Cut(BuildGif(SmallGif()), SmallDescriptorAt), GifNoImageDescriptor},
    {"GlobalTableCutShort", Cut(BuildGif(SmallGif()), HeaderSize + 5), GifNoImageDescriptor},
    {"DescriptorCutShort", Cut(BuildGif(SmallGif()), SmallDescriptorAt + 9), GifNoImageDescriptor},
    {"ZeroWidth", SmallGifWith([](GifFields& s) { s.width = 0; }), GifBadImageSize},
    {"ZeroHeight", SmallGifWith([](GifFields& s) { s.height = 0; }), GifBadImageSize},
    {"WidthBeyondInt16", SmallGifWith([](GifFields& s) { s.width = 40000; }), GifBadImageSize},
    {"NoColourTable", SmallGifWith([](GifFields& s) { s.globalEntries = 0; }), GifNoColourTable},
    {"OnlyLocalTableIsEnough", SmallGifWith([](GifFields& s) {
         s.globalEntries = 0;
         s.localEntries = 4;
     }),
     GifOk},
    {"MinCodeSize1", SmallGifWith([](GifFields& s) { s.minCodeSize = 1; }), GifBadCodeSize},
    {"MinCodeSize10", SmallGifWith([](GifFields& s) { s.minCodeSize = 10; }), GifBadCodeSize},
    {"MinCodeSizeNegative", SmallGifWith([](GifFields& s) { s.minCodeSize = 0x80; }), GifBadCodeSize},
    // data that end early still decode; the picture is black
    {"EndsBeforeCodeSize", Cut(BuildGif(SmallGif()), SmallDescriptorAt + 10), GifOk},
    {"EndsInsideSubBlock", Cut(BuildGif(SmallGif()), SmallDescriptorAt + 13), GifOk},
    {"FirstSubBlockEmpty", SmallGifWith([](GifFields& s) { s.data.clear(); }), GifOk},
};

void PrintTo(const ResultCase& c, std::ostream* os)
{
    *os << c.name;
}

class GifResult : public testing::TestWithParam<ResultCase> { };

TEST_P(GifResult, HasExpectedCode)
{
    const ResultCase& c = GetParam();
    testing::internal::CaptureStdout();
    const Decoded d = Decode(c.file);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(d.result, c.expected);
    EXPECT_EQ(d.pixelsNull, d.result != GifOk) << "a failure leaves no buffer; a success hands one over";
}

INSTANTIATE_TEST_SUITE_P(GifCodes, GifResult, testing::ValuesIn(ResultCases),
                         [](const testing::TestParamInfo<ResultCase>& info) { return std::string(info.param.name); });

TEST(GifResult, NullArguments)
{
    const std::vector<uint8_t> file = BuildGif(SmallGif());
    uint8_t* pixels = nullptr;
    int16_t w = 0, h = 0;
    EXPECT_EQ(DecodeGif(nullptr, file.size(), &pixels, &w, &h), GifNullArgument);
    EXPECT_EQ(DecodeGif(file.data(), file.size(), nullptr, &w, &h), GifNullArgument);
    EXPECT_EQ(DecodeGif(file.data(), file.size(), &pixels, nullptr, &h), GifNullArgument);
    EXPECT_EQ(DecodeGif(file.data(), file.size(), &pixels, &w, nullptr), GifNullArgument);
}

TEST(GifResult, MissingDescriptorPrintsOneLine)
{
    testing::internal::CaptureStdout();
    const Decoded d = Decode(ExtensionFirst());
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(d.result, GifNoImageDescriptor);
    EXPECT_EQ(printed, "GIFDECODE :: No Image Descriptor\n");

    testing::internal::CaptureStdout();
    Decode(BuildGif(SmallGif()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "only the missing descriptor is reported";
}

TEST(GifResult, SizeIsKnownOnceDescriptorIsRead)
{
    const Decoded d = Decode(SmallGifWith([](GifFields& s) {
        s.width = 7;
        s.height = 3;
        s.minCodeSize = 10;
    }));
    EXPECT_EQ(d.result, GifBadCodeSize);
    EXPECT_EQ(d.width, 7);
    EXPECT_EQ(d.height, 3);
}

TEST(GifResult, EarlyEndLeavesBlackPixels)
{
    const Decoded d = Decode(SmallGifWith([](GifFields& s) { s.data.clear(); }));
    ASSERT_EQ(d.result, GifOk);
    for (const Rgb& p : d.rows)
        EXPECT_EQ(p, Black);
}

// ---- Layout of the output ----

// 2 x 2: top row 1 2, bottom row 3 0.
GifFields SquareGif()
{
    GifFields fields;
    fields.width = 2;
    fields.height = 2;
    fields.globalEntries = 4;
    fields.minCodeSize = 2;
    fields.data = Pack({{4, 3}, {1, 3}, {2, 3}, {3, 3}, {0, 4}, {5, 4}});
    return fields;
}

std::vector<uint8_t> RawPixels(const std::vector<uint8_t>& file)
{
    uint8_t* pixels = nullptr;
    int16_t w = 0, h = 0;
    EXPECT_EQ(DecodeGif(file.data(), file.size(), &pixels, &w, &h), GifOk);
    std::vector<uint8_t> raw(pixels, pixels + size_t(w) * size_t(h) * 3);
    std::free(pixels);
    return raw;
}

std::vector<uint8_t> Bytes(std::initializer_list<Rgb> colours)
{
    std::vector<uint8_t> bytes;
    for (const Rgb& c : colours)
        bytes.insert(bytes.end(), {c.r, c.g, c.b});
    return bytes;
}

TEST(GifLayout, BottomRowComesFirst)
{
    // buffer row 0 is the image's bottom row; the top row is the last width x 3 bytes
    EXPECT_EQ(RawPixels(BuildGif(SquareGif())),
              Bytes({GlobalColour(3), GlobalColour(0), GlobalColour(1), GlobalColour(2)}));
}

TEST(GifLayout, InterlaceFlagIsIgnored)
{
    GifFields interlaced = SquareGif();
    interlaced.interlaced = true;
    EXPECT_EQ(RawPixels(BuildGif(interlaced)), RawPixels(BuildGif(SquareGif())));
}

TEST(GifLayout, LocalTableReplacesGlobal)
{
    GifFields fields = SquareGif();
    fields.localEntries = 4;
    EXPECT_EQ(RawPixels(BuildGif(fields)), Bytes({LocalColour(3), LocalColour(0), LocalColour(1), LocalColour(2)}));
}

}  // namespace
