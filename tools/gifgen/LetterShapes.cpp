/*
 * Builds letters as polygons on a unit grid and places them in a row as pixel outlines.
 * LetterOutlines gives one letter's contours and its advance; LayOutWord moves a pen by these
 * advances, leans and scales each point, and collects the contours. WordWidth runs the same layout
 * only for its width, so measuring and drawing agree. A letter may consist of overlapping solid
 * pieces, and a counter is a separate contour flagged as a hole.
 */
#include "tools/gifgen/LetterShapes.h"

namespace {

constexpr float Stroke = 22;   // stem and bar thickness
constexpr float Chamfer = 20;  // outer corner cut
// Chamfer of an inner corner that keeps the 45-degree edge Stroke away from the
// outer one: Chamfer - Stroke * (2 - sqrt 2).
constexpr float InnerChamfer = Chamfer - Stroke * 0.5857864f;
// Wider than Stroke because a slanted stroke is thinner across than along the horizontal: in the
// X, which moves 47 units sideways over 100 down, 25 becomes about 22.6.
constexpr float Diagonal = 25;  // horizontal width of a slanted stroke
constexpr float Wide = 72;      // width of the round letters

Contour Outline(std::vector<Point> points, bool hole = false)
{
    return Contour{std::move(points), hole};
}

Contour Rect(float x0, float y0, float x1, float y1)
{
    return Outline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// A box with all four corners chamfered, and its counter.
void ChamferedRing(std::vector<Contour>& out, float x0, float y0, float x1, float y1)
{
    const float c = Chamfer;
    out.push_back(Outline({{x0 + c, y0},
                           {x1 - c, y0},
                           {x1, y0 + c},
                           {x1, y1 - c},
                           {x1 - c, y1},
                           {x0 + c, y1},
                           {x0, y1 - c},
                           {x0, y0 + c}}));
    // About 7.11. For a box at the origin the outer cut lies on x + y = 20 and the inner one on x
    // + y = 51.11, and 31.11 / sqrt 2 is 22, the stroke.
    const float i = InnerChamfer;
    const float a = x0 + Stroke, b = y0 + Stroke, d = x1 - Stroke, e = y1 - Stroke;
    // The counter runs the same way round as the outer contour; only the flag marks it as a hole.
    out.push_back(Outline(
        {{a + i, b}, {d - i, b}, {d, b + i}, {d, e - i}, {d - i, e}, {a + i, e}, {a, e - i}, {a, b + i}}, true));
}

}  // namespace

// Every case sets advance, the default too. Ink may pass the advance or the baseline at y = 100:
// the tail of the Q reaches x = 88 and y = 110, with an advance of 72.
std::vector<Contour> LetterOutlines(char letter, float& advance)
{
    const float s = Stroke, c = Chamfer, i = InnerChamfer, w = Wide, d = Diagonal;
    std::vector<Contour> out;
    switch (letter) {
    case 'O':
        ChamferedRing(out, 0, 0, w, 100);
        advance = w;
        break;
    case 'Q':
        ChamferedRing(out, 0, 0, w, 100);
        // Starts at y = 56, inside the counter (22..78), and crosses the ring to the lower right.
        out.push_back(Outline({{w * 0.5f - 8, 56}, {w * 0.5f - 8 + d, 56}, {w + 16, 110}, {w + 16 - d, 110}}));
        advance = w;
        break;
    case 'U':
        // Open at the top, so a single contour goes down the inside and back around the outside,
        // with no hole.
        out.push_back(Outline({{0, 0},
                               {s, 0},
                               {s, 100 - s - i},
                               {s + i, 100 - s},
                               {w - s - i, 100 - s},
                               {w - s, 100 - s - i},
                               {w - s, 0},
                               {w, 0},
                               {w, 100 - c},
                               {w - c, 100},
                               {c, 100},
                               {0, 100 - c}}));
        advance = w;
        break;
    case 'I':
        out.push_back(Rect(0, 0, s + 2, 100));
        advance = s + 2;
        break;
    case 'L':
        out.push_back(Outline({{0, 0}, {s, 0}, {s, 100 - s}, {58, 100 - s}, {58, 100}, {c, 100}, {0, 100 - c}}));
        advance = 58;
        break;
    case 'A': {
        const float bar = 50;  // top of the cross bar
        // The outer contour also cuts out the space between the legs, from y = 72 down; the hole
        // ends at 50, which leaves the cross bar one Stroke thick.
        out.push_back(Outline({{c, 0},
                               {w - c, 0},
                               {w, c},
                               {w, 100},
                               {w - s, 100},
                               {w - s, bar + s},
                               {s, bar + s},
                               {s, 100},
                               {0, 100},
                               {0, c}}));
        out.push_back(Outline({{s + i, s}, {w - s - i, s}, {w - s, s + i}, {w - s, bar}, {s, bar}, {s, s + i}}, true));
        advance = w;
        break;
    }
    case 'R': {
        const float bowl = 60;  // bottom of the bowl
        out.push_back(Outline({{0, 0}, {w - c, 0}, {w, c}, {w, bowl - c}, {w - c, bowl}, {0, bowl}}));
        // The counter is only 16 units high and its two right-hand cuts take 14.2 of them. A bowl
        // below about 58.3 would make these points cross.
        out.push_back(Outline(
            {{s, s}, {w - s - i, s}, {w - s, s + i}, {w - s, bowl - s - i}, {w - s - i, bowl - s}, {s, bowl - s}},
            true));
        out.push_back(Rect(0, 0, s, 100));
        // The leg begins 8 units above the bottom of the bowl, so the two overlap and leave no
        // seam.
        out.push_back(
            Outline({{w * 0.5f - 4, bowl - 8}, {w * 0.5f - 4 + d, bowl - 8}, {w + 4, 100}, {w + 4 - d, 100}}));
        advance = w + 4;
        break;
    }
    case 'N':
        out.push_back(Rect(0, 0, s, 100));
        out.push_back(Rect(w - s, 0, w, 100));
        out.push_back(Outline({{0, 0}, {d + 2, 0}, {w, 100}, {w - d - 2, 100}}));
        advance = w;
        break;
    case 'V':
        // Both strokes end on the same span, 23.5 to 48.5, which forms one flat foot.
        out.push_back(Outline({{0, 0}, {d, 0}, {w * 0.5f + d * 0.5f, 100}, {w * 0.5f - d * 0.5f, 100}}));
        out.push_back(Outline({{w - d, 0}, {w, 0}, {w * 0.5f + d * 0.5f, 100}, {w * 0.5f - d * 0.5f, 100}}));
        advance = w;
        break;
    case 'E': {
        const float ew = 64;
        // Centres the middle arm, y = 39 to 61; it is 10 units shorter than the other two.
        const float mid = 50 - s / 2;
        out.push_back(Outline({{c, 0},
                               {ew, 0},
                               {ew, s},
                               {s, s},
                               {s, mid},
                               {ew - 10, mid},
                               {ew - 10, mid + s},
                               {s, mid + s},
                               {s, 100 - s},
                               {ew, 100 - s},
                               {ew, 100},
                               {c, 100},
                               {0, 100 - c},
                               {0, c}}));
        advance = ew;
        break;
    }
    case 'X':
        out.push_back(Outline({{0, 0}, {d, 0}, {w, 100}, {w - d, 100}}));
        out.push_back(Outline({{w - d, 0}, {w, 0}, {d, 100}, {0, 100}}));
        advance = w;
        break;
    case 'M': {
        const float mw = 86;
        out.push_back(Rect(0, 0, s, 100));
        out.push_back(Rect(mw - s, 0, mw, 100));
        // The diagonals meet at y = 72, above the baseline, on the span 30.5 to 55.5.
        out.push_back(Outline({{0, 0}, {d, 0}, {mw * 0.5f + d * 0.5f, 72}, {mw * 0.5f - d * 0.5f, 72}}));
        out.push_back(Outline({{mw - d, 0}, {mw, 0}, {mw * 0.5f + d * 0.5f, 72}, {mw * 0.5f - d * 0.5f, 72}}));
        advance = mw;
        break;
    }
    default:
        advance = w * 0.5f;  // not part of the logo: a gap
        break;
    }
    return out;
}

std::vector<Contour> LayOutWord(const std::string& word, float x, float top, float capHeight, float spacing,
                                float slant, float& width)
{
    const float scale = capHeight / 100;
    std::vector<Contour> result;
    float pen = 0;
    for (size_t k = 0; k < word.size(); k++) {
        float advance = 0;
        // The call fills advance before the loop body runs, and the returned contours are
        // temporary, so they can be changed in place and moved out.
        for (Contour& contour : LetterOutlines(word[k], advance)) {
            for (Point& p : contour.points) {
                // The lean is zero at the baseline and largest at the top: slant 0.16 moves y = 0
                // right by 16 units, and a point at y = 110 left by 1.6.
                const float ux = pen + p.x + (100 - p.y) * slant;
                p = {x + ux * scale, top + p.y * scale};
            }
            result.push_back(std::move(contour));
        }
        // Spacing goes between letters only. VEXMOOR has advances of 514 and six gaps of 30, 694
        // units, or 83.28 pixels at a cap height of 12. An empty word has width 0.
        pen += advance + (k + 1 < word.size() ? spacing : 0);
    }
    // Leaves out the lean, so a slanted word reaches up to slant * capHeight further right; a
    // caller that centres it has to add that.
    width = pen * scale;
    return result;
}

float WordWidth(const std::string& word, float capHeight, float spacing)
{
    float width = 0;
    // Slant 0 serves for all words, as the width does not depend on it.
    LayOutWord(word, 0, 0, capHeight, spacing, 0, width);
    return width;
}
