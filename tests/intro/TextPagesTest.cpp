// The text pages: fade timeline and page cycle, line placement, shading.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include "intro/Texts.h"
#include "tests/support/LayerTestSupport.h"

namespace {

// Draws the text pages at chosen elapsed times and checks the captured vertices, the resulting
// pixels and the page state left behind. LineExtents gathers the captured primitives, one or more
// per character, into whole lines, which the timeline and placement tests then measure. The page
// state carries over from one draw to the next within a test, so elapsed times must rise and
// frames cannot be skipped or reordered freely.
struct Extent {
    float left, right, bottom;
};

// Left, right and bottom edge of each drawn line, keyed by the line's top y (feedback values
// carry rounding errors of the viewport transform).
std::map<long, Extent> LineExtents(const std::vector<CapturedPrimitive>& quads)
{
    std::map<long, Extent> lines;
    for (const CapturedPrimitive& q : quads) {
        // Rounding puts tops such as 241.9998 and 242.0003 under the same key. Only a line's first
        // primitive inserts an entry, and its bottom edge is kept; later ones just widen left and
        // right.
        auto it = lines.try_emplace(std::lround(q.MinY()), Extent{q.MinX(), q.MaxX(), q.MaxY()}).first;
        it->second.left = std::min(it->second.left, q.MinX());
        it->second.right = std::max(it->second.right, q.MaxX());
    }
    return lines;
}

}  // namespace

TEST(TextPagesLayer, PagesFadeInStandFadeOutAndCycle)
{
    struct Step {
        uint32_t elapsed;
        float alpha;  // drawn with (OpenGL clamps it to 0..1)
        // The page seen in this frame. It differs from pageAfter on the frame that ends a
        // fade-out, which still draws the old page.
        int drawnPage;
        int pageAfter;
        // Stays true while the page stands; it turns false on the frame that ends the stand.
        bool fadingInAfter;
        const char* why;
    };
    // Each phase is timed from the frame that began it, not from a fixed schedule. The stand ends
    // at 4001, so 4751 is 750 ms into the 1500 ms fade-out, alpha 0.5. At 5502 that is 1501 ms,
    // past the limit, and page 2 counts from there: 5527 gives 25 / 1500.
    const Step steps[] = {
        {0, 0.0f, 0, 0, true, "the first frame begins page 1 at alpha 0"},
        {750, 0.5f, 0, 0, true, "halfway through the fade-in"},
        {1600, 1.0f, 0, 0, true, "fully in"},
        {4000, 1.0f, 0, 0, true, "dt = 4000 still stands"},
        {4001, 1.0f, 0, 0, false, "the first frame past 4000 ends the stand"},
        {4751, 0.5f, 0, 0, false, "halfway out"},
        {5501, 0.0f, 0, 0, false, "dt = 1500 is not past the fade-out yet"},
        {5502, 0.0f, 0, 1, true, "past it: page 2 begins"},
        {5527, 25.0f / 1500, 1, 1, true, "page 2 fades in"},
        {9503, 1.0f, 1, 1, false, ""},
        {11004, 0.0f, 1, 2, true, "page 3 next"},
        {15005, 1.0f, 2, 2, false, ""},
        {16506, 0.0f, 2, 0, true, "after page 3 comes page 1 again"},
        {17256, 0.5f, 0, 0, true, "fading in as before"},
    };
    TestIntro t;
    PagesState& state = t.Pages();
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "elapsed " << s.elapsed << ": " << s.why);
        const std::vector<CapturedPrimitive> quads
            = LayerGeometry(t, state, s.elapsed, [&] { t.intro->DrawTextPages(); });
        // Even at alpha 0 the text is drawn, and lines.begin() below needs at least one line.
        ASSERT_FALSE(quads.empty());
        for (const CapturedPrimitive& q : quads)
            for (const CapturedVertex& v : q.vertices)
                ASSERT_NEAR(v.a, s.alpha, 1e-4);
        const std::map<long, Extent> lines = LineExtents(quads);
        // The map is sorted by y, so its first entry is the topmost line. Its width has to fit the
        // expected page's first line: 15 characters x 16 = 240 pixels for page 1.
        const char* top = pageLines[textPages[s.drawnPage].firstLine];
        EXPECT_NEAR(lines.begin()->second.right - lines.begin()->second.left, 16.0f * std::strlen(top), 1e-3);
        EXPECT_EQ(state.pageIndex, s.pageAfter);
        EXPECT_EQ(state.pageFadingIn, s.fadingInAfter);
    }
}

TEST(TextPagesLayer, AlphaScalesTheLightTheTextAdds)
{
    TestIntro t;
    const auto draw = [&] { t.intro->DrawTextPages(); };
    // The frame at 0 starts the fade-in that the next two are timed against, so it has to be drawn
    // first.
    const RgbImage first = LayerAlone(t, t.Pages(), 0, true, draw);
    const RgbImage half = LayerAlone(t, t.Pages(), 750, true, draw);
    const RgbImage full = LayerAlone(t, t.Pages(), 2000, true, draw);

    EXPECT_EQ(LitPixels(first, 0, ClientHeight - 1), 0) << "alpha 0 on the first frame adds nothing";
    EXPECT_GT(LitPixels(full, 242, 363), 1000);
    EXPECT_EQ(LitPixels(full, 0, 241) + LitPixels(full, 364, ClientHeight - 1), 0) << "page 1 covers y 242..363";
    // Halving to whole 8-bit values loses a little: 255 becomes 127 or 128, which doubles to 254
    // or 256. The tolerance of 3 absorbs that.
    int off = 0;
    for (size_t i = 0; i < full.rgb.size(); ++i)
        off += std::abs(2 * half.rgb[i] - full.rgb[i]) > 3 ? 1 : 0;
    EXPECT_EQ(off, 0) << "at 750 ms every channel is half of the standing page";
}

TEST(TextPagesLayer, LinesAreCentredByCharacterCountAndShadedWhiteToPurple)
{
    TestIntro t;
    t.RenderAt(0);
    const std::vector<CapturedPrimitive> quads = LayerGeometry(t, t.Pages(), 2000, [&] { t.intro->DrawTextPages(); });

    // Page 1 on the 800-pixel client: lines of 15, 15, 23, (empty), 32 and 39 characters,
    // 22 pixels apart from y = 242, each character 16 x 11.
    const std::map<long, Extent> expected = {
        {242, {280, 520, 253}}, {264, {280, 520, 275}}, {286, {216, 584, 297}},
        {330, {144, 656, 341}}, {352, {88, 712, 363}},
    };
    const std::map<long, Extent> lines = LineExtents(quads);
    // Five entries for six lines: the empty fourth one, at y = 308, draws nothing but still takes
    // up its 22 pixels.
    ASSERT_EQ(lines.size(), expected.size());
    for (const auto& [top, extent] : expected) {
        ASSERT_TRUE(lines.count(top)) << "line at y = " << top;
        // A line of n characters starts at (800 - 16n) / 2: 15 characters give 280 to 520, 39 give
        // 88 to 712.
        EXPECT_NEAR(lines.at(top).left, extent.left, 1e-3) << "line at y = " << top;
        EXPECT_NEAR(lines.at(top).right, extent.right, 1e-3) << "line at y = " << top;
        EXPECT_NEAR(lines.at(top).bottom, extent.bottom, 1e-3) << "line at y = " << top;
    }
    for (const CapturedPrimitive& q : quads) {
        EXPECT_NEAR(q.MaxX() - q.MinX(), 16.0f, 1e-3);
        for (const CapturedVertex& v : q.vertices) {
            // Corners are told apart by the primitive's own bounds, so one check serves lines at
            // any height.
            const bool isTop = v.y == q.MinY();
            const bool isLeft = v.x == q.MinX();
            // White along the top edge, purple (0.7, 0, 0.7) along the bottom; upright glyph.
            EXPECT_FLOAT_EQ(v.r, isTop ? 1.0f : 0.7f);
            EXPECT_FLOAT_EQ(v.g, isTop ? 1.0f : 0.0f);
            EXPECT_FLOAT_EQ(v.b, isTop ? 1.0f : 0.7f);
            // The whole glyph texture is used, 0 to 1, without the 0.05 margin of the scroller.
            EXPECT_EQ(v.t, isTop ? 1.0f : 0.0f);
            EXPECT_EQ(v.s, isLeft ? 0.0f : 1.0f);
        }
    }
}
