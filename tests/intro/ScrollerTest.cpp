// The scroller: pass timing and restart, the travelling wave, the unbroken band and its shading.
#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include "tests/support/LayerTestSupport.h"

namespace {

constexpr float HalfWidth = 16.0f;  // characters are drawn at twice the 16 x 11 cell
constexpr float HalfHeight = 11.0f;

// One drawn character: its two left and two right vertices, top one first.
struct Character {
    float centreX = 0;
    std::vector<CapturedVertex> left, right;

    float CentreY() const { return (left[0].y + left[1].y) / 2; }
};

// The characters in drawing order (left to right), from the quads or triangles captured.
std::vector<Character> Characters(const std::vector<CapturedPrimitive>& primitives)
{
    std::map<long, Character> byCentre;
    for (const CapturedPrimitive& p : primitives) {
        const float centre = (p.MinX() + p.MaxX()) / 2;
        Character& c = byCentre[std::lround(centre)];
        c.centreX = centre;
        for (const CapturedVertex& v : p.vertices) {
            std::vector<CapturedVertex>& side = v.x < centre ? c.left : c.right;
            bool seen = false;
            for (const CapturedVertex& s : side)
                seen = seen || (s.x == v.x && s.y == v.y);
            if (!seen)
                side.push_back(v);
        }
    }
    std::vector<Character> characters;
    for (auto& [key, c] : byCentre) {
        EXPECT_EQ(c.left.size(), 2u);
        EXPECT_EQ(c.right.size(), 2u);
        if (c.left.size() != 2 || c.right.size() != 2)
            continue;
        for (auto* side : {&c.left, &c.right})
            if ((*side)[0].y > (*side)[1].y)
                std::swap((*side)[0], (*side)[1]);
        characters.push_back(c);
    }
    return characters;
}

}  // namespace

TEST(ScrollerLayer, FirstFrameDrawsTwoCharactersFromTheRightEdge)
{
    TestIntro t;
    const std::vector<Character> drawn
        = Characters(LayerGeometry(t, t.Scroller(), 0, [&] { t.intro->DrawScroller(); }));
    ASSERT_EQ(drawn.size(), 2u) << "the second one lies past the edge, and then the text stops";
    EXPECT_FLOAT_EQ(drawn[0].centreX, 800.0f);
    EXPECT_FLOAT_EQ(drawn[1].centreX, 832.0f);
}

TEST(ScrollerLayer, PassesRestartOnceTheWholeTextHasLeft)
{
    struct Step {
        uint32_t elapsed;
        float firstCentre;
        uint32_t passStartAfter;
        const char* why;
    };
    // 6560 / 60000 pixels per millisecond; the text is 148 x 32 = 4736 pixels long.
    const Step steps[] = {
        {0, 800, 0, "the first pass starts at the right edge"},
        {1000, 691, 0, "800 - 109 after a second"},
        {50643, -4736, 0, "the last character's right edge just at x = -4736 + 4736 = 0"},
        {50644, -4737, 50644, "gone: the next frame starts over"},
        {50645, 800, 50644, "at the right edge again"},
        {51644, 691, 50644, "and at the same speed"},
    };
    TestIntro t;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "elapsed " << s.elapsed << ": " << s.why);
        const std::vector<Character> drawn
            = Characters(LayerGeometry(t, t.Scroller(), s.elapsed, [&] { t.intro->DrawScroller(); }));
        ASSERT_FALSE(drawn.empty());
        EXPECT_FLOAT_EQ(drawn[0].centreX, s.firstCentre);
        EXPECT_EQ(t.Scroller().scrollStart, s.passStartAfter);
    }
}

TEST(ScrollerLayer, PixelsStayInTheWaveBand)
{
    TestIntro t;
    const auto draw = [&] { t.intro->DrawScroller(); };
    LayerAlone(t, t.Scroller(), 0, true, draw);
    const RgbImage second = LayerAlone(t, t.Scroller(), 1000, true, draw);
    int lit = 0;
    for (int y = 0; y < ClientHeight; ++y) {
        for (int x = 0; x < ClientWidth; ++x) {
            if (second.IsBlack(x, y))
                continue;
            ++lit;
            ASSERT_GE(x, 691 - 16) << "nothing left of the first character";
            ASSERT_GE(y, 369);
            ASSERT_LE(y, 550);
        }
    }
    EXPECT_GT(lit, 100);

    const RgbImage gone = LayerAlone(t, t.Scroller(), 50644, true, draw);
    EXPECT_EQ(LitPixels(gone, 0, ClientHeight - 1), 0) << "the whole text lies left of the client";
}

TEST(ScrollerLayer, CharactersRideTheTravellingWaveAsOneBand)
{
    TestIntro t;
    const auto draw = [&] { t.intro->DrawScroller(); };
    t.RenderAt(0);  // the pass starts here; 20 s later the text fills the client
    int frames = 1;
    for (uint32_t elapsed = 20000; elapsed < 24000; elapsed += 100, ++frames) {
        SCOPED_TRACE(testing::Message() << "frame " << frames);
        const std::vector<Character> drawn = Characters(LayerGeometry(t, t.Scroller(), elapsed, draw));
        ASSERT_GT(drawn.size(), 20u);
        for (size_t k = 0; k < drawn.size(); ++k) {
            const Character& c = drawn[k];
            // The first character's phase grows 0.05 per frame, each further one 0.5 more.
            const double phase = 0.05 * frames + 0.5 * k;
            const float centreY = c.CentreY();
            ASSERT_NEAR(centreY, 460.0 - 80.0 * std::sin(phase / 1.5), 0.01) << "character " << k;
            EXPECT_NEAR(c.right[0].x - c.left[0].x, 2 * HalfWidth, 1e-3);
            EXPECT_NEAR(c.left[1].y - c.left[0].y, 2 * HalfHeight, 1e-3);
            for (const auto& side : {c.left, c.right})
                for (const CapturedVertex& v : side) {
                    EXPECT_GE(v.y, 369.0f);
                    EXPECT_LE(v.y, 551.0f);
                }
            if (k + 1 < drawn.size()) {
                EXPECT_NEAR(drawn[k + 1].centreX - c.centreX, 2 * HalfWidth, 1e-3);
                // The right edge meets the next character's left edge: no steps in the band.
                EXPECT_NEAR(c.right[0].y, drawn[k + 1].left[0].y, 2e-3);
                EXPECT_NEAR(c.right[1].y, drawn[k + 1].left[1].y, 2e-3);
            }
            // Red to magenta along the top with the wave height, yellow to white along the bottom.
            const float g = ((460.0f - centreY) / 80.0f + 1.0f) / 2.0f;
            for (const auto& side : {c.left, c.right}) {
                EXPECT_FLOAT_EQ(side[0].r, 1.0f);
                EXPECT_FLOAT_EQ(side[0].g, 0.0f);
                EXPECT_NEAR(side[0].b, g, 1e-3);
                EXPECT_FLOAT_EQ(side[1].g, 1.0f);
                EXPECT_NEAR(side[1].b, std::min(g + 0.5f, 1.0f), 1e-3);
                // The glyph stands upright, with a 0.05 margin all round.
                EXPECT_FLOAT_EQ(side[0].t, 0.95f);
                EXPECT_FLOAT_EQ(side[1].t, 0.05f);
            }
            EXPECT_FLOAT_EQ(c.left[0].s, 0.05f);
            EXPECT_FLOAT_EQ(c.right[0].s, 0.95f);
        }
        // The text stops one character past the right edge.
        EXPECT_GT(drawn.back().centreX, 800.0f);
        EXPECT_LE(drawn[drawn.size() - 2].centreX, 800.0f);
    }
}

TEST(ScrollerLayer, EmptyTextDrawsNothingButAdvancesThePhase)
{
    TestIntro t;
    t.RenderAt(0);
    const float phase = t.Scroller().wavePhase;
    const std::vector<CapturedPrimitive> drawn = CaptureGeometry([&] { t.intro->DrawWaveText("", 400, 460); });
    EXPECT_TRUE(drawn.empty());
    EXPECT_FLOAT_EQ(t.Scroller().wavePhase, phase + 0.05f);
}
