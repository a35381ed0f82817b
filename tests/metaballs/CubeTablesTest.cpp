// The marching-cubes tables: edge masks from the corner numbering, rows that use exactly their
// mask's edges, triangles facing the side not below, and neighbouring cells that agree.
#include <gtest/gtest.h>
#include <array>
#include <map>
#include <set>
#include <utility>
#include <vector>
#include "metaballs/BlobSurface.h"
#include "metaballs/CubeTables.h"

namespace {

// Rederives from the corner numbering what the marching-cubes tables must hold and compares the
// two. Bit c of a case index is set when corner c is below the level, and a case's triangle row is
// read as a list of edge numbers, three per triangle. The checks build on one another: first the
// edges themselves, then the masks derived from them, the rows against the masks, and finally the
// direction of the triangles and their fit between cells. The tests only read the tables and share
// no state, so they may run in any order.
bool Below(unsigned caseIndex, int corner)
{
    return (caseIndex >> corner) & 1u;
}

// Stops at the first -1 or at the row's full length, so a row without an end mark gives a list of
// CaseRowLength entries, which a caller can detect by its size.
std::vector<int> RowEdges(unsigned caseIndex)
{
    std::vector<int> edges;
    for (int t = 0; t < CaseRowLength && CaseTriangleTable[caseIndex][t] != -1; ++t)
        edges.push_back(CaseTriangleTable[caseIndex][t]);
    return edges;
}

TEST(CubeTables, EdgesJoinNeighbouringCornersOfTheCube)
{
    std::set<std::pair<int, int>> seen;
    for (int e = 0; e < CubeEdges; ++e) {
        const int* a = CornerOffsets[EdgeCorners[e][0]];
        const int* b = CornerOffsets[EdgeCorners[e][1]];
        // Offsets of two corners joined by a cube edge differ on one axis; a face diagonal would
        // give 2 and a corner paired with itself 0.
        int differing = 0;
        for (int axis = 0; axis < 3; ++axis)
            differing += a[axis] != b[axis];
        EXPECT_EQ(differing, 1) << "edge " << e;
        // Ordering the ends makes an edge listed as 3-0 equal to one listed as 0-3, so a repeat
        // shrinks the set.
        seen.insert(std::minmax(EdgeCorners[e][0], EdgeCorners[e][1]));
    }
    EXPECT_EQ(seen.size(), 12u);  // all twelve edges of the cube, none twice
}

TEST(CubeTables, EdgeMasksFollowFromTheCornerNumbering)
{
    for (unsigned c = 0; c < CubeCases; ++c) {
        // The surface cuts an edge exactly when one end is below the level and the other is not.
        uint32_t expected = 0;
        for (int e = 0; e < CubeEdges; ++e)
            if (Below(c, EdgeCorners[e][0]) != Below(c, EdgeCorners[e][1]))
                expected |= 1u << e;
        EXPECT_EQ(EdgeMaskTable[c], expected) << "case " << c;
    }
    // Bits 0, 3 and 8: the three edges that meet at corner 0, the only corner below in case 1.
    EXPECT_EQ(EdgeMaskTable[1], 0x109u);
    EXPECT_EQ(EdgeMaskTable[255], 0u);
}

TEST(CubeTables, RowsUseExactlyTheEdgesOfTheirMaskAndEndWithMinusOne)
{
    int triangles = 0;
    for (unsigned c = 0; c < CubeCases; ++c) {
        const std::vector<int> edges = RowEdges(c);
        ASSERT_LT(edges.size(), static_cast<size_t>(CaseRowLength)) << "case " << c << " has no end mark";
        EXPECT_EQ(edges.size() % 3, 0u) << "case " << c;
        for (size_t t = edges.size(); t < CaseRowLength; ++t)
            EXPECT_EQ(CaseTriangleTable[c][t], -1) << "case " << c << " entry " << t;
        uint32_t used = 0;
        for (int e : edges) {
            // These must abort before the shift below: RowEdges stops only at -1, so another
            // negative entry could get here, and shifting by it is undefined.
            ASSERT_GE(e, 0);
            ASSERT_LT(e, CubeEdges);
            used |= 1u << e;
        }
        EXPECT_EQ(used, EdgeMaskTable[c]) << "case " << c;
        triangles += static_cast<int>(edges.size() / 3);
    }
    // The mask comparison ignores how often an edge is used, so an extra triangle on the same
    // edges would pass it; the total catches that.
    EXPECT_EQ(triangles, 820);
}

TEST(CubeTables, AnchorRows)
{
    // Case 254 is case 1 inverted: the same three edges in the opposite winding. In case 3 corners
    // 0 and 1 are both below, so edge 0 between them is not cut and the other four edges make two
    // triangles.
    const std::vector<std::pair<unsigned, std::vector<int>>> anchors = {
        {0, {}}, {1, {0, 8, 3}}, {2, {0, 1, 9}}, {3, {1, 8, 3, 9, 8, 1}}, {254, {0, 3, 8}}, {255, {}},
    };
    for (const auto& [c, row] : anchors)
        EXPECT_EQ(RowEdges(c), row) << "case " << c;
}

// Corners below the level at 0, the others at 1, level 0.5: every cut is at an edge's middle.
// The face normal must lean from the below end of the triangle's edges to the other end.
TEST(CubeTables, EveryTriangleFacesTheSideNotBelow)
{
    for (unsigned c = 0; c < CubeCases; ++c) {
        const std::vector<int> edges = RowEdges(c);
        for (size_t t = 0; t < edges.size(); t += 3) {
            SurfaceTriangle triangle{};
            float towardsAbove = 0.0f;
            for (int v = 0; v < 3; ++v) {
                const int* a = CornerOffsets[EdgeCorners[edges[t + v]][0]];
                const int* b = CornerOffsets[EdgeCorners[edges[t + v]][1]];
                triangle.vertex[v] = {(a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f, (a[2] + b[2]) * 0.5f};
            }
            CBlobSurface::ComputeNormal(triangle);
            for (int v = 0; v < 3; ++v) {
                int from = EdgeCorners[edges[t + v]][0], to = EdgeCorners[edges[t + v]][1];
                // EdgeCorners lists an edge's ends in a fixed order whatever the case, so the
                // direction must be turned to start at the below end.
                if (!Below(c, from))
                    std::swap(from, to);
                const float n[3] = {triangle.normal.x, triangle.normal.y, triangle.normal.z};
                // Adds the dot product of the normal and the edge direction. In case 1 the normal
                // has 0.577 on each axis and the edges run along x, y and z, giving about 1.73.
                for (int axis = 0; axis < 3; ++axis)
                    towardsAbove += n[axis] * static_cast<float>(CornerOffsets[to][axis] - CornerOffsets[from][axis]);
            }
            EXPECT_GT(towardsAbove, 0.0f) << "case " << c << " triangle " << t / 3;
        }
    }
}

// Two cells side by side along each axis, every one of the 4096 patterns of their twelve
// corners: the triangle edges on the shared face must pair up, in opposite directions, so the
// surface has no crack between cells. Vertices are named by their grid edge.
TEST(CubeTables, NeighbouringCellsMeetWithoutCracks)
{
    using GridPoint = std::array<int, 3>;
    using GridEdge = std::pair<GridPoint, GridPoint>;
    for (int axis = 0; axis < 3; ++axis) {
        GridPoint size = {2, 2, 2};
        size[axis] = 3;
        std::vector<GridPoint> points;
        for (int i = 0; i < size[0]; ++i)
            for (int j = 0; j < size[1]; ++j)
                for (int k = 0; k < size[2]; ++k)
                    points.push_back({i, j, k});
        for (unsigned pattern = 0; pattern < (1u << points.size()); ++pattern) {
            // Bit n of the pattern belongs to points[n]. Both cells look their corners up here, so
            // they agree on the four points they share.
            auto below = [&](const GridPoint& p) {
                for (size_t n = 0; n < points.size(); ++n)
                    if (points[n] == p)
                        return ((pattern >> n) & 1u) != 0;
                return false;
            };
            std::map<std::pair<GridEdge, GridEdge>, int> sides;
            for (int cell = 0; cell < 2; ++cell) {
                GridPoint base = {0, 0, 0};
                base[axis] = cell;
                auto corner = [&](int c) {
                    return GridPoint{base[0] + CornerOffsets[c][0], base[1] + CornerOffsets[c][1],
                                     base[2] + CornerOffsets[c][2]};
                };
                unsigned caseIndex = 0;
                for (int c = 0; c < CubeCorners; ++c)
                    caseIndex |= static_cast<unsigned>(below(corner(c))) << c;
                const std::vector<int> edges = RowEdges(caseIndex);
                for (size_t t = 0; t < edges.size(); t += 3)
                    for (int v = 0; v < 3; ++v) {
                        const int e1 = edges[t + v], e2 = edges[t + (v + 1) % 3];
                        // The declared type matters: minmax returns references to the temporary
                        // corners, and GridEdge copies them before they expire, where auto would
                        // leave them dangling.
                        const GridEdge g1 = std::minmax(corner(EdgeCorners[e1][0]), corner(EdgeCorners[e1][1]));
                        const GridEdge g2 = std::minmax(corner(EdgeCorners[e2][0]), corner(EdgeCorners[e2][1]));
                        // The key keeps the direction of travel, so a side and its reverse are
                        // counted separately.
                        ++sides[{g1, g2}];
                    }
            }
            auto onSharedFace = [&](const GridEdge& g) { return g.first[axis] == 1 && g.second[axis] == 1; };
            for (const auto& [side, count] : sides) {
                // Sides off the shared face have no partner in the other cell, so they are not
                // required to pair up here.
                if (!onSharedFace(side.first) || !onSharedFace(side.second))
                    continue;
                const auto reverse = sides.find({side.second, side.first});
                ASSERT_TRUE(reverse != sides.end() && reverse->second == count)
                    << "axis " << axis << " pattern " << pattern;
            }
        }
    }
}

}  // namespace
