// The marching-cubes surface: grid geometry, single cases, the merged blob, the fast build
// against cell-by-cell triangulation, closedness over many frames, and the guarded cases.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>
#include "metaballs/BlobField.h"
#include "metaballs/BlobSurface.h"
#include "metaballs/CubeTables.h"

namespace {

class SurfaceTest : public ::testing::Test {
protected:
    void SetUp() override { MoveBlobs(0.0f); }
    void TearDown() override { MoveBlobs(0.0f); }
};

float Length(const Point3& p)
{
    return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
}

bool SameBits(const std::vector<SurfaceTriangle>& a, size_t aFirst, const std::vector<SurfaceTriangle>& b,
              size_t bFirst, size_t count)
{
    return a.size() >= aFirst + count && b.size() >= bFirst + count
           && std::memcmp(&a[aFirst], &b[bFirst], count * sizeof(SurfaceTriangle)) == 0;
}

// A one-cell grid over -1..1 whose corner 0, at (-1, -1, -1), has cornerZeroValue and whose
// other corners have otherCornersValue.
float cornerZeroValue = 0.0f;
float otherCornersValue = 1.0f;
float CornerZeroField(float x, float y, float z)
{
    return x < 0 && y < 0 && z < 0 ? cornerZeroValue : otherCornersValue;
}

int sampleCalls = 0;
float CountingField(float x, float y, float z)
{
    ++sampleCalls;
    return BlobField(x, y, z);
}

TEST_F(SurfaceTest, GridSpansMinusOneToOneAndCellsPointAtTheirCorners)
{
    CBlobSurface surface(BlobGridCells, BlobIsoLevel, BlobField, BlobFieldRow);
    const int n = BlobGridCells;
    const GridSample& first = surface.Sample(0, 0, 0);
    const GridSample& last = surface.Sample(n, n, n);
    EXPECT_EQ(first.x, -1.0f);
    EXPECT_EQ(first.z, -1.0f);
    EXPECT_EQ(last.x, 1.0f);
    EXPECT_EQ(last.y, 1.0f);
    const GridSample& s = surface.Sample(3, 7, 12);
    EXPECT_EQ(s.x, 6.0f / 25.0f - 1.0f);
    EXPECT_EQ(s.y, 14.0f / 25.0f - 1.0f);
    EXPECT_EQ(s.z, 24.0f / 25.0f - 1.0f);
    EXPECT_EQ(s.value, BlobField(s.x, s.y, s.z));
    for (int c = 0; c < CubeCorners; ++c)
        EXPECT_EQ(surface.Cell(24, 0, 11).corner[c],
                  &surface.Sample(24 + CornerOffsets[c][0], CornerOffsets[c][1], 11 + CornerOffsets[c][2]));
}

TEST_F(SurfaceTest, CaseOneIsOneTriangleOnEdges0_8_3FacingAwayFromCornerZero)
{
    cornerZeroValue = 0.0f;
    otherCornersValue = 1.0f;
    CBlobSurface surface(1, 0.5f, CornerZeroField);
    ASSERT_EQ(surface.BuildSurface(), 1);
    const SurfaceTriangle& t = surface.GetTriangles()[0];
    // Each cut lies halfway along its edge: edge 0 along x, edge 8 along y, edge 3 along z.
    const Point3 expected[3] = {{0, -1, -1}, {-1, 0, -1}, {-1, -1, 0}};
    for (int v = 0; v < 3; ++v) {
        EXPECT_EQ(t.vertex[v].x, expected[v].x) << v;
        EXPECT_EQ(t.vertex[v].y, expected[v].y) << v;
        EXPECT_EQ(t.vertex[v].z, expected[v].z) << v;
    }
    const float third = 1.0f / std::sqrt(3.0f);
    EXPECT_NEAR(t.normal.x, third, 1e-6);
    EXPECT_NEAR(t.normal.y, third, 1e-6);
    EXPECT_NEAR(t.normal.z, third, 1e-6);
}

TEST_F(SurfaceTest, OnlyValuesStrictlyBelowTheLevelCountAsBelow)
{
    struct Case {
        float cornerZero, others;
        int triangles;
        const char* why;
    };
    const Case cases[] = {
        {0.5f, 1.0f, 0, "a corner exactly at the level is not below"},
        {std::nextafter(0.5f, 0.0f), 1.0f, 1, "just below: case 1"},
        {NAN, 1.0f, 0, "not a number is not below"},
        {0.0f, 0.0f, 0, "all below: case 255"},
        {1.0f, 1.0f, 0, "all above: case 0"},
        {0.5f, 0.5f, 0, "all exactly at the level: case 0"},
        {1.0f, 0.0f, 1, "only corner 0 above: case 254"},
    };
    for (const Case& c : cases) {
        cornerZeroValue = c.cornerZero;
        otherCornersValue = c.others;
        CBlobSurface surface(1, 0.5f, CornerZeroField);
        EXPECT_EQ(surface.BuildSurface(), c.triangles) << c.why;
        EXPECT_EQ(surface.TriangulateCell(surface.Cell(0, 0, 0), 0.5f), c.triangles) << c.why;
        for (const SurfaceTriangle& t : surface.GetTriangles())
            EXPECT_TRUE(std::isfinite(t.vertex[0].x) && std::isfinite(t.normal.x)) << c.why;
    }
}

TEST_F(SurfaceTest, MergedBlobHas428TrianglesWithUnitNormalsTowardsTheOrigin)
{
    CBlobSurface surface(BlobGridCells, BlobIsoLevel, BlobField, BlobFieldRow);
    ASSERT_EQ(surface.BuildSurface(), 428);
    ASSERT_EQ(surface.GetTriangles().size(), 428u);
    for (const SurfaceTriangle& t : surface.GetTriangles()) {
        EXPECT_NEAR(Length(t.normal), 1.0f, 1e-6);
        const Point3 centre
            = {(t.vertex[0].x + t.vertex[1].x + t.vertex[2].x) / 3, (t.vertex[0].y + t.vertex[1].y + t.vertex[2].y) / 3,
               (t.vertex[0].z + t.vertex[1].z + t.vertex[2].z) / 3};
        EXPECT_LT(t.normal.x * centre.x + t.normal.y * centre.y + t.normal.z * centre.z, 0.0f);
    }
}

TEST_F(SurfaceTest, RebuildingReplacesTheListWithTheSameTriangles)
{
    MoveBlobs(4321.0f);
    CBlobSurface surface(BlobGridCells, BlobIsoLevel, BlobField, BlobFieldRow);
    const int count = surface.BuildSurface();
    const std::vector<SurfaceTriangle> first = surface.GetTriangles();
    EXPECT_EQ(static_cast<size_t>(count), first.size());
    EXPECT_EQ(surface.BuildSurface(), count);
    EXPECT_TRUE(SameBits(surface.GetTriangles(), 0, first, 0, first.size()));
    EXPECT_EQ(surface.GetTriangles().size(), first.size());
}

// The whole-grid build (SIMD row sampling, marks taken while sampling, packed case scan,
// normals in one pass) must give exactly what sampling point by point and triangulating every
// cell in order gives: on the intro's grid over a minute of frames, and on grids whose rows
// span more than one 63-cell chunk of packed marks.
TEST_F(SurfaceTest, BuildEqualsTriangulatingEveryCellInOrder)
{
    std::vector<float> introFrames;
    for (uint32_t elapsed = 0; elapsed < 60000; elapsed += 97)
        introFrames.push_back(static_cast<float>(elapsed) / 10.0f);
    const std::vector<float> someFrames = {0.0f, 100.0f, 250.0f, 777.0f, 1500.0f, 2000.0f};
    for (int n : {BlobGridCells, 63, 64, 70}) {
        CBlobSurface fast(n, BlobIsoLevel, BlobField, BlobFieldRow);
        CBlobSurface plain(n, BlobIsoLevel, BlobField);
        for (float a : n == BlobGridCells ? introFrames : someFrames) {
            MoveBlobs(a);
            fast.SampleField();
            plain.SampleField();
            for (int i = 0; i <= n; ++i)
                for (int j = 0; j <= n; ++j)
                    ASSERT_EQ(std::memcmp(&fast.Sample(i, j, 0), &plain.Sample(i, j, 0), (n + 1) * sizeof(GridSample)),
                              0);

            const int built = fast.BuildSurface();
            plain.BuildSurface();
            const size_t before = plain.GetTriangles().size();
            int cellByCell = 0;
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    for (int k = 0; k < n; ++k)
                        cellByCell += plain.TriangulateCell(plain.Cell(i, j, k), BlobIsoLevel);
            EXPECT_EQ(cellByCell, built) << "n " << n << " a " << a;
            EXPECT_GT(built, 0);
            EXPECT_TRUE(SameBits(fast.GetTriangles(), 0, plain.GetTriangles(), before, built))
                << "n " << n << " a " << a;
        }
    }
}

TEST_F(SurfaceTest, WithoutAGridNothingIsSampledOrBuilt)
{
    sampleCalls = 0;
    CBlobSurface surface(2, BlobIsoLevel, CountingField);
    EXPECT_EQ(sampleCalls, 27);
    surface.FreeGrid();
    EXPECT_FALSE(surface.HasGrid());
    surface.SampleField();
    surface.LinkCells();
    EXPECT_EQ(sampleCalls, 27);
    EXPECT_EQ(surface.BuildSurface(), 0);
    surface.FreeGrid();  // twice is harmless

    // A fresh grid, linked and sampled, works again.
    CBlobSurface reference(BlobGridCells, BlobIsoLevel, BlobField);
    CBlobSurface rebuilt(BlobGridCells, BlobIsoLevel, CountingField);
    rebuilt.FreeGrid();
    rebuilt.AllocateGrid();
    rebuilt.AllocateGrid();  // replaces the grid it has
    rebuilt.LinkCells();
    rebuilt.SampleField();
    EXPECT_EQ(rebuilt.BuildSurface(), 428);
    EXPECT_EQ(reference.BuildSurface(), 428);
    EXPECT_TRUE(SameBits(rebuilt.GetTriangles(), 0, reference.GetTriangles(), 0, 428));

    for (int cells : {0, -3}) {
        CBlobSurface none(cells, BlobIsoLevel, BlobField);
        EXPECT_FALSE(none.HasGrid()) << cells;
        EXPECT_EQ(none.BuildSurface(), 0) << cells;
    }
}

TEST_F(SurfaceTest, InterpolationFindsTheLevelAlongTheEdge)
{
    const GridSample p1 = {-1.0f, 0.5f, 0.25f, 0.0f};
    const GridSample p2 = {-1.0f, 0.5f, 0.75f, 1.0f};
    struct Case {
        float iso;
        float z;
    };
    for (const Case& c : {Case{0.5f, 0.5f}, Case{0.0f, 0.25f}, Case{1.0f, 0.75f}, Case{0.25f, 0.375f}}) {
        const Point3 p = CBlobSurface::InterpolateEdge(c.iso, p1, p2);
        EXPECT_EQ(p.x, -1.0f);
        EXPECT_EQ(p.y, 0.5f);
        EXPECT_EQ(p.z, c.z) << c.iso;
    }
    // Equal values never reach here from a build, but a direct call must not divide by zero.
    const GridSample flat = {-1.0f, 0.5f, 0.75f, 0.0f};
    const Point3 p = CBlobSurface::InterpolateEdge(0.5f, p1, flat);
    EXPECT_EQ(p.z, 0.25f);
}

TEST_F(SurfaceTest, NormalIsTheUnitCrossProductAndDefinedForZeroArea)
{
    SurfaceTriangle t = {{{0, 0, 0}, {2, 0, 0}, {0, 3, 0}}, {}};
    CBlobSurface::ComputeNormal(t);  // (B - A) x (C - A) = x cross y = z
    EXPECT_EQ(t.normal.x, 0.0f);
    EXPECT_EQ(t.normal.y, 0.0f);
    EXPECT_EQ(t.normal.z, 1.0f);

    const SurfaceTriangle degenerate[] = {
        {{{0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.3f}, {0.5f, 0.5f, 0.5f}}, {}},  // two vertices alike
        {{{0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.3f}}, {}},  // a point
        {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {}},                             // a line
    };
    for (SurfaceTriangle d : degenerate) {
        CBlobSurface::ComputeNormal(d);
        EXPECT_TRUE(std::isfinite(d.normal.x) && std::isfinite(d.normal.y) && std::isfinite(d.normal.z));
        EXPECT_FLOAT_EQ(Length(d.normal), 1.0f);
    }
}

// Over several hundred frames of the motion law, the surface matches, triangle by triangle,
// the cut edges that the table names for each cell, and every grid edge pair that forms a
// side of a triangle is shared by exactly two triangles, in opposite directions: the
// surface is closed and consistently oriented. Vertices are identified by grid edge: a cut
// shared by neighbouring cells is interpolated from opposite ends there, so its positions
// agree to rounding, not bit for bit.
TEST_F(SurfaceTest, IsClosedFrameAfterFrame)
{
    CBlobSurface surface(BlobGridCells, BlobIsoLevel, BlobField, BlobFieldRow);
    const int n = BlobGridCells;
    const uint64_t side = n + 1;
    auto sampleIndex = [&](int i, int j, int k) { return (static_cast<uint64_t>(i) * side + j) * side + k; };

    int frames = 0;
    size_t smallest = SIZE_MAX, largest = 0;
    float worstMismatch = 0.0f;
    for (uint32_t elapsed = 0; elapsed < 60000; elapsed += 173, ++frames) {
        MoveBlobs(static_cast<float>(elapsed) / 10.0f);
        surface.SampleField();
        const int built = surface.BuildSurface();
        const std::vector<SurfaceTriangle>& triangles = surface.GetTriangles();
        smallest = std::min(smallest, triangles.size());
        largest = std::max(largest, triangles.size());

        std::map<std::pair<uint64_t, uint64_t>, int> sides;  // directed: +1 one way, -1 the other
        size_t next = 0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                for (int k = 0; k < n; ++k) {
                    const CellCorners& cell = surface.Cell(i, j, k);
                    unsigned caseIndex = 0;
                    for (int c = 0; c < CubeCorners; ++c)
                        caseIndex |= static_cast<unsigned>(cell.corner[c]->value < BlobIsoLevel) << c;
                    if (caseIndex != 0 && caseIndex != 255) {  // the blobs stay well inside the grid
                        ASSERT_TRUE(i > 0 && j > 0 && k > 0 && i < n - 1 && j < n - 1 && k < n - 1);
                    }
                    const int8_t* row = CaseTriangleTable[caseIndex];
                    for (int t = 0; row[t] != -1; t += 3, ++next) {
                        ASSERT_LT(next, triangles.size());
                        uint64_t id[3];
                        for (int v = 0; v < 3; ++v) {
                            const int* a = CornerOffsets[EdgeCorners[row[t + v]][0]];
                            const int* b = CornerOffsets[EdgeCorners[row[t + v]][1]];
                            const uint64_t sa = sampleIndex(i + a[0], j + a[1], k + a[2]);
                            const uint64_t sb = sampleIndex(i + b[0], j + b[1], k + b[2]);
                            id[v] = std::min(sa, sb) * side * side * side + std::max(sa, sb);
                            // The cut, interpolated from the grid edge's lower end, is within
                            // rounding of the vertex this cell made.
                            const GridSample* low = cell.corner[EdgeCorners[row[t + v]][0]];
                            const GridSample* high = cell.corner[EdgeCorners[row[t + v]][1]];
                            if (sb < sa)
                                std::swap(low, high);
                            const Point3 cut = CBlobSurface::InterpolateEdge(BlobIsoLevel, *low, *high);
                            const Point3& vertex = triangles[next].vertex[v];
                            worstMismatch = std::max({worstMismatch, std::fabs(cut.x - vertex.x),
                                                      std::fabs(cut.y - vertex.y), std::fabs(cut.z - vertex.z)});
                        }
                        for (int v = 0; v < 3; ++v) {
                            const uint64_t from = id[v], to = id[(v + 1) % 3];
                            sides[{std::min(from, to), std::max(from, to)}] += from < to ? 1 : -1;
                        }
                        ASSERT_NEAR(Length(triangles[next].normal), 1.0f, 1e-5);
                    }
                }
        ASSERT_EQ(next, triangles.size()) << "elapsed " << elapsed;
        ASSERT_EQ(static_cast<size_t>(built), triangles.size());
        for (const auto& [edge, balance] : sides)
            ASSERT_EQ(balance, 0) << "elapsed " << elapsed << ": an open or doubly used side";
    }
    EXPECT_LE(worstMismatch, 1e-6f);
    EXPECT_GE(frames, 300);
    // Some 400 to 600 triangles for most frames; no frame far outside that.
    EXPECT_GE(smallest, 380u);
    EXPECT_LE(largest, 700u);
}

}  // namespace
