// The rainbow lines: colour ramp, start offset, period, and the number of points per line.
#include <gtest/gtest.h>
#include <array>
#include <set>
#include "tests/support/LayerTestSupport.h"

namespace {

// The points with integer y lie on pixel corners and land in the row just above: the upper
// line (y = 220) on row 219, the lower line (y = 550) on row 549.
constexpr int UpperRow = 219;
constexpr int LowerRow = 549;

using Colour = std::array<int, 3>;

// The ramp on an 800-pixel client, point by point from the start offset: black to red in 51
// points, six colour phases of 117 points, then red towards black, cut off after 47 points.
std::vector<Colour> ExpectedRamp()
{
    const int lengths[8] = {51, 117, 117, 117, 117, 117, 117, 47};
    std::vector<Colour> ramp;
    for (int phase = 0; phase < 8; ++phase) {
        for (int j = 0; j < lengths[phase]; ++j) {
            const bool edge = phase == 0 || phase == 7;
            const int v = static_cast<int>(255.0 * (edge ? j * 0.02 : j / 116.0) + 0.5);
            const int u = 255 - v;
            const Colour table[8]
                = {{v, 0, 0}, {255, v, 0}, {u, 255, 0}, {0, 255, v}, {0, u, 255}, {v, 0, 255}, {255, 0, u}, {u, 0, 0}};
            ramp.push_back(table[phase]);
        }
    }
    return ramp;
}

// Expected pixel rows of both lines: point i of a frame lies at offset (d0 + i) mod 801, since
// the offset runs through the 801 positions 0..800; the lower line at x = offset, the upper at
// x = 800 - offset. Unreached pixels stay black.
void ExpectedLines(int d0, std::vector<Colour>& upper, std::vector<Colour>& lower)
{
    const std::vector<Colour> ramp = ExpectedRamp();
    upper.assign(ClientWidth, Colour{0, 0, 0});
    lower.assign(ClientWidth, Colour{0, 0, 0});
    for (int i = 0; i < ClientWidth; ++i) {
        const int d = (d0 + i) % (ClientWidth + 1);
        if (d < ClientWidth)
            lower[d] = ramp[i];
        if (d > 0)
            upper[ClientWidth - d] = ramp[i];
    }
}

bool Near(const uint8_t* pixel, const Colour& colour)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(pixel[c] - colour[c]) > 1)
            return false;
    return true;
}

}  // namespace

TEST(BarsLayer, RampRunsFromTheStartOffsetInBothDirections)
{
    struct Case {
        uint32_t elapsed;
        int offset;
        const char* why;
    };
    const Case cases[] = {
        {0, 0, "lower black end at x = 0, upper at x = 800 (off the client)"},
        {1000, 400, "half the period: both lines start mid-screen"},
        {1999, 799, "the last offset before the wrap"},
        {4500, 200, "elapsed taken mod 2000"},
    };
    TestIntro t;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const RgbImage image = LayerAlone(t, t.Bars(), c.elapsed, false, [&] { t.intro->DrawBars(); });
        std::vector<Colour> upper, lower;
        ExpectedLines(c.offset, upper, lower);
        int wrong = 0;
        for (int x = 0; x < ClientWidth; ++x) {
            if (!Near(image.At(x, LowerRow), lower[x]) && wrong++ < 5)
                ADD_FAILURE() << "elapsed " << c.elapsed << ": lower line at x = " << x;
            if (!Near(image.At(x, UpperRow), upper[x]) && wrong++ < 5)
                ADD_FAILURE() << "elapsed " << c.elapsed << ": upper line at x = " << x;
        }
        EXPECT_EQ(LitPixels(image, 0, UpperRow - 1) + LitPixels(image, UpperRow + 1, LowerRow - 1)
                      + LitPixels(image, LowerRow + 1, ClientHeight - 1),
                  0)
            << "the bars draw only their two rows";
    }
}

TEST(BarsLayer, PictureRepeatsEveryTwoSeconds)
{
    TestIntro t;
    const auto draw = [&] { t.intro->DrawBars(); };
    const RgbImage first = LayerAlone(t, t.Bars(), 700, false, draw);
    const RgbImage later = LayerAlone(t, t.Bars(), 2700, false, draw);
    const RgbImage muchLater = LayerAlone(t, t.Bars(), 700 + 2000 * 1000, false, draw);
    const RgbImage between = LayerAlone(t, t.Bars(), 1700, false, draw);
    EXPECT_EQ(first.rgb, later.rgb);
    EXPECT_EQ(first.rgb, muchLater.rgb);
    EXPECT_NE(first.rgb, between.rgb);
}

TEST(BarsLayer, EachLineHasExactlyWidthPointsAndReachesTheRightBorder)
{
    TestIntro t;
    t.RenderAt(0);
    // At offset 400 the lower line runs 400..800, wraps to 0 and stops at 398.
    const std::vector<CapturedPrimitive> points = LayerGeometry(t, t.Bars(), 1000, [&] { t.intro->DrawBars(); });
    std::multiset<int> upper, lower;
    for (const CapturedPrimitive& p : points) {
        ASSERT_TRUE(p.point);
        const CapturedVertex& v = p.vertices[0];
        if (v.y == 220.0f)
            upper.insert(static_cast<int>(v.x));
        else if (v.y == 550.0f)
            lower.insert(static_cast<int>(v.x));
        else
            ADD_FAILURE() << "point off both lines at y = " << v.y;
    }
    ASSERT_EQ(upper.size(), 800u);
    ASSERT_EQ(lower.size(), 800u);
    std::multiset<int> expectedLower, expectedUpper;
    for (int x = 0; x <= ClientWidth; ++x) {
        if (x != 399)
            expectedLower.insert(x);
        if (x != 401)
            expectedUpper.insert(x);
    }
    EXPECT_EQ(lower, expectedLower);
    EXPECT_EQ(upper, expectedUpper);
}
