/*
 * Draws outlines as antialiased coverage maps, filters such maps and does the colour arithmetic
 * for painting through them. Rasterise turns contours into signed edges, cuts them with sample
 * lines and adds the covered spans to the pixel rows. Blur, Shift and Dilate each take a map and
 * return a new one of the same size, treating what lies outside as 0, so they can be chained in
 * any order. Nothing is kept between calls.
 */
#include "tools/gifgen/Raster.h"

#include <algorithm>
#include <cmath>

namespace {

// Coverage is exact across a row but sampled down it, so a nearly horizontal edge gets its
// softness from these 16 steps.
constexpr int SubRows = 16;  // vertical samples per pixel row

// Where a sample line meets an edge, and how the winding count changes when passing it from left
// to right.
struct Crossing {
    float x;
    int winding;
};

// Shoelace formula; only the sign matters here. With y down, (0,0), (1,0), (1,1), (0,1) runs
// clockwise on screen and gives +1.
float SignedArea(const std::vector<Point>& p)
{
    float area = 0;
    for (size_t i = 0; i < p.size(); i++) {
        const Point& a = p[i];
        const Point& b = p[(i + 1) % p.size()];
        area += a.x * b.y - b.x * a.y;
    }
    return area / 2;
}

// Adds coverage of the span [x0, x1) at the given weight into one row.
void AddSpan(float* row, int width, float x0, float x1, float weight)
{
    x0 = std::max(x0, 0.0f);
    x1 = std::min(x1, float(width));
    if (x1 <= x0)
        return;
    const int first = int(x0);
    // A span reaching the right border has int(x1) equal to width, one past the row.
    const int last = std::min(int(x1), width - 1);
    for (int i = first; i <= last; i++) {
        // The overlap of the span with pixel i: a span from 1.25 to 3.5 adds 0.75, 1 and 0.5 to
        // pixels 1, 2 and 3, times the weight.
        const float covered = std::min(x1, float(i + 1)) - std::max(x0, float(i));
        if (covered > 0)
            row[i] += covered * weight;
    }
}

// Stride 1 walks a row, stride width a column. The two buffers must differ, since later sums still
// read the unblurred input. Samples off the end count as 0 while the divisor stays the same, so
// values fade at the borders.
void BoxBlurLine(const float* in, float* out, int count, int stride, int radius)
{
    const float scale = 1.0f / float(2 * radius + 1);
    for (int i = 0; i < count; i++) {
        float sum = 0;
        for (int k = -radius; k <= radius; k++) {
            const int j = i + k;
            if (j >= 0 && j < count)
                sum += in[size_t(j) * size_t(stride)];
        }
        out[size_t(i) * size_t(stride)] = sum * scale;
    }
}

}  // namespace

float FloatMap::Sample(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    return At(x, y);
}

FloatMap Rasterise(const std::vector<Contour>& contours, int width, int height)
{
    // Every outline adds the same winding inside it and every hole the opposite,
    // whichever way round their points were given; non-zero winding is covered.
    struct Edge {
        Point a;
        Point b;
        int winding;
    };
    std::vector<Edge> edges;
    for (const Contour& c : contours) {
        const bool positive = SignedArea(c.points) > 0;
        // Makes each outline count +1 and each hole -1. In the icon's letter, the tail crosses the
        // ring's hole: 1 - 1 + 1 = 1, so it stays filled there.
        const int sign = (positive != c.hole) ? 1 : -1;
        for (size_t i = 0; i < c.points.size(); i++) {
            const Point& a = c.points[i];
            const Point& b = c.points[(i + 1) % c.points.size()];
            // A horizontal edge spans no sample line, and would divide by zero below.
            if (a.y == b.y)
                continue;
            // Edges are stored with a above b. Swapping the ends reverses the direction, so the
            // sign flips too.
            edges.push_back(a.y < b.y ? Edge{a, b, sign} : Edge{b, a, -sign});
        }
    }

    FloatMap map(width, height);
    std::vector<Crossing> crossings;
    const float weight = 1.0f / SubRows;
    for (int y = 0; y < height; y++) {
        float* row = &map.values[size_t(y) * size_t(width)];
        for (int s = 0; s < SubRows; s++) {
            // Middle of each sixteenth: 1/32, 3/32 and so on to 31/32 of the pixel.
            const float sy = float(y) + (float(s) + 0.5f) / SubRows;
            crossings.clear();
            for (const Edge& e : edges) {
                // The upper end is included and the lower is not, so a line through a corner where
                // one edge hands over to the next counts it once.
                if (sy < e.a.y || sy >= e.b.y)
                    continue;
                const float t = (sy - e.a.y) / (e.b.y - e.a.y);
                crossings.push_back({e.a.x + t * (e.b.x - e.a.x), e.winding});
            }
            std::sort(crossings.begin(), crossings.end(),
                      [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
            int winding = 0;
            // After crossing i, the running count holds until crossing i + 1, so the crossings
            // must be sorted by x.
            for (size_t i = 0; i + 1 < crossings.size(); i++) {
                winding += crossings[i].winding;
                if (winding != 0)
                    AddSpan(row, width, crossings[i].x, crossings[i + 1].x, weight);
            }
        }
        // Rounding in the added spans can end slightly above 1.
        for (int x = 0; x < width; x++)
            row[x] = std::min(row[x], 1.0f);
    }
    return map;
}

FloatMap Blur(const FloatMap& map, int radius)
{
    FloatMap a = map;
    FloatMap b(map.width, map.height);
    // Rows go from a to b and columns back from b to a, so the result is in a after each pass.
    for (int pass = 0; pass < 3; pass++) {
        for (int y = 0; y < map.height; y++)
            BoxBlurLine(&a.values[size_t(y) * size_t(map.width)], &b.values[size_t(y) * size_t(map.width)], map.width,
                        1, radius);
        for (int x = 0; x < map.width; x++)
            BoxBlurLine(&b.values[size_t(x)], &a.values[size_t(x)], map.height, map.width, radius);
    }
    return a;
}

FloatMap Shift(const FloatMap& map, int dx, int dy)
{
    FloatMap out(map.width, map.height);
    for (int y = 0; y < map.height; y++)
        for (int x = 0; x < map.width; x++)
            out.At(x, y) = map.Sample(x - dx, y - dy);
    return out;
}

FloatMap Dilate(const FloatMap& map, float radius)
{
    // Falloff reaches 0 at radius + 0.5, and the next whole step out, int(radius) + 2, is always
    // beyond that.
    const int reach = int(radius) + 1;
    FloatMap out(map.width, map.height);
    for (int y = 0; y < map.height; y++)
        for (int x = 0; x < map.width; x++) {
            float best = 0;
            for (int dy = -reach; dy <= reach; dy++)
                for (int dx = -reach; dx <= reach; dx++) {
                    const float d = std::sqrt(float(dx * dx + dy * dy));
                    // For a radius of 1.5 the weight is 1 up to distance 1, about 0.59 on the
                    // diagonal neighbour and 0 at distance 2.
                    const float falloff = Clamp01(radius + 0.5f - d);
                    // The maximum, not a sum, so many covered neighbours cannot push the value
                    // above the map's own peak.
                    best = std::max(best, map.Sample(x + dx, y + dy) * falloff);
                }
            out.At(x, y) = best;
        }
    return out;
}

float Clamp01(float v)
{
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// t is not clamped: outside 0..1 the result runs past a or b.
Colour Mix(Colour a, Colour b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour Scale(Colour c, float s)
{
    return {c.r * s, c.g * s, c.b * s};
}

Colour Add(Colour a, Colour b)
{
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}

// Needs at least one stop. Positions before the first or after the last take the end colours. Two
// stops at one position make a hard step, where t exactly there gets the first one's colour.
Colour Ramp(const std::vector<RampStop>& stops, float t)
{
    if (t <= stops.front().at)
        return stops.front().colour;
    for (size_t i = 1; i < stops.size(); i++)
        if (t <= stops[i].at) {
            const float span = stops[i].at - stops[i - 1].at;
            return Mix(stops[i - 1].colour, stops[i].colour, span > 0 ? (t - stops[i - 1].at) / span : 1);
        }
    return stops.back().colour;
}
