#include "metaballs/BlobSurface.h"
#include <algorithm>
#include <bit>
#include <cmath>
#include "metaballs/CubeTables.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Room for the surfaces the intro's blobs make (400 to 600 triangles) without regrowing.
constexpr size_t InitialTriangleCapacity = 1024;
// The normal a triangle of zero area gets: any unit vector serves, since it covers no pixel.
constexpr Point3 DegenerateNormal = {0.0f, 0.0f, 1.0f};
// A row of cells along k is scanned in chunks of this many cells: the below marks of a
// chunk's samples (one more than its cells) fit one 64-bit word.
constexpr size_t ChunkCells = 63;

inline unsigned Bit(uint64_t word, unsigned k)
{
    return static_cast<unsigned>(word >> k) & 1u;
}

// Bit k set when sample k of the row lies below iso (strict: a value at the level, or NaN,
// is not below), for k < count; count is at most 64. From the samples themselves, or from
// the row's values while they are still at hand.
uint64_t BelowMarks(const GridSample* row, size_t count, float iso)
{
    uint64_t bits = 0;
    size_t k = 0;
#if defined(__SSE2__)
    // Four values at a time, gathered from the last float of four samples; the ordered
    // less-than compare is false for NaN, as the plain test is.
    const __m128 level = _mm_set1_ps(iso);
    for (; k + 4 <= count; k += 4) {
        const float* p = &row[k].x;
        const __m128 first = _mm_unpackhi_ps(_mm_loadu_ps(p), _mm_loadu_ps(p + 4));        // z0 z1 v0 v1
        const __m128 second = _mm_unpackhi_ps(_mm_loadu_ps(p + 8), _mm_loadu_ps(p + 12));  // z2 z3 v2 v3
        const __m128 values = _mm_movehl_ps(second, first);                                // v0 v1 v2 v3
        bits |= static_cast<uint64_t>(_mm_movemask_ps(_mm_cmplt_ps(values, level))) << k;
    }
#endif
    for (; k < count; ++k)
        bits |= static_cast<uint64_t>(row[k].value < iso) << k;
    return bits;
}

uint64_t BelowMarks(const float* values, size_t count, float iso)
{
    uint64_t bits = 0;
    size_t k = 0;
#if defined(__SSE2__)
    const __m128 level = _mm_set1_ps(iso);
    for (; k + 4 <= count; k += 4)
        bits |= static_cast<uint64_t>(_mm_movemask_ps(_mm_cmplt_ps(_mm_loadu_ps(values + k), level))) << k;
#endif
    for (; k < count; ++k)
        bits |= static_cast<uint64_t>(values[k] < iso) << k;
    return bits;
}

// The marks of one row of samples (cells + 1 of them), one word per chunk of cells.
template <typename Samples> void MarkRow(const Samples* row, size_t cells, float iso, uint64_t* words)
{
    for (size_t first = 0; first < cells; first += ChunkCells) {
        const size_t last = std::min(first + ChunkCells, cells);
        *words++ = BelowMarks(row + first, last - first + 1, iso);
    }
}

}  // namespace

CBlobSurface::CBlobSurface(int cellsPerAxis, float isoLevel, FieldFunction field, FieldRowFunction rowField)
    : cellsPerAxis(cellsPerAxis), isoLevel(isoLevel), field(field), rowField(rowField)
{
    triangles.reserve(InitialTriangleCapacity);
    AllocateGrid();
    SampleField();
    LinkCells();
}

CBlobSurface::~CBlobSurface()
{
    FreeGrid();
}

size_t CBlobSurface::ChunksPerRow() const
{
    return (static_cast<size_t>(cellsPerAxis) + ChunkCells - 1) / ChunkCells;
}

void CBlobSurface::AllocateGrid()
{
    if (samples || cells)
        FreeGrid();
    if (cellsPerAxis < 1)
        return;  // no grid: sampling and building do nothing
    const size_t n = static_cast<size_t>(cellsPerAxis);
    const size_t side = n + 1;

    samples = new GridSample**[side];
    GridSample** sampleRows = new GridSample*[side * side];
    GridSample* sampleBlock = new GridSample[side * side * side]();
    for (size_t i = 0; i < side; ++i) {
        samples[i] = sampleRows + i * side;
        for (size_t j = 0; j < side; ++j)
            samples[i][j] = sampleBlock + (i * side + j) * side;
    }

    cells = new CellCorners**[n];
    CellCorners** cellRows = new CellCorners*[n * n];
    CellCorners* cellBlock = new CellCorners[n * n * n]();
    for (size_t i = 0; i < n; ++i) {
        cells[i] = cellRows + i * n;
        for (size_t j = 0; j < n; ++j)
            cells[i][j] = cellBlock + (i * n + j) * n;
    }

    // Sample i lies at 2i / N - 1: from -1 to exactly 1.
    axis.resize(side);
    for (size_t i = 0; i < side; ++i)
        axis[i] = static_cast<float>(2 * i) / static_cast<float>(n) - 1.0f;
    rowValues.assign(side, 0.0f);
    // The positions never change: written here once, they let SampleField's row path write
    // only the values.
    for (size_t i = 0; i < side; ++i)
        for (size_t j = 0; j < side; ++j)
            for (size_t k = 0; k < side; ++k)
                samples[i][j][k] = {axis[i], axis[j], axis[k], 0.0f};
    belowBits.assign(side * side * ChunksPerRow(), 0);
    MarkBelow();  // the zeroed values
}

void CBlobSurface::FreeGrid()
{
    if (samples) {
        delete[] samples[0][0];
        delete[] samples[0];
        delete[] samples;
        samples = nullptr;
    }
    if (cells) {
        delete[] cells[0][0];
        delete[] cells[0];
        delete[] cells;
        cells = nullptr;
    }
}

void CBlobSurface::SampleField()
{
    if (!HasGrid())
        return;
    const int side = cellsPerAxis + 1;
    for (int i = 0; i < side; ++i) {
        const float x = axis[i];
        for (int j = 0; j < side; ++j) {
            const float y = axis[j];
            GridSample* row = samples[i][j];
            if (rowField) {
                rowField(x, y, axis.data(), side, rowValues.data());
                for (int k = 0; k < side; ++k)
                    row[k].value = rowValues[k];
                MarkRow(rowValues.data(), static_cast<size_t>(cellsPerAxis), isoLevel,
                        &belowBits[(static_cast<size_t>(i) * side + j) * ChunksPerRow()]);
            } else {
                for (int k = 0; k < side; ++k)
                    row[k] = {x, y, axis[k], field(x, y, axis[k])};
            }
        }
    }
    if (!rowField)
        MarkBelow();
}

void CBlobSurface::LinkCells()
{
    if (!HasGrid())
        return;
    const int n = cellsPerAxis;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k)
                for (int c = 0; c < CubeCorners; ++c) {
                    const int* offset = CornerOffsets[c];
                    cells[i][j][k].corner[c] = &samples[i + offset[0]][j + offset[1]][k + offset[2]];
                }
}

void CBlobSurface::MarkBelow()
{
    const size_t n = static_cast<size_t>(cellsPerAxis);
    const size_t side = n + 1;
    const size_t chunks = ChunksPerRow();
    for (size_t r = 0; r < side * side; ++r)
        MarkRow(samples[0][0] + r * side, n, isoLevel, &belowBits[r * chunks]);
}

int CBlobSurface::BuildSurface()
{
    triangles.clear();
    if (!HasGrid())
        return 0;

    // For each row of cells along k, the four rows of samples around it give, bit k, the
    // marks of the cell's corners; cells with all marks equal are skipped a word at a time
    // and each cut cell gets its case index from the bits (corner order of CornerOffsets).
    const size_t n = static_cast<size_t>(cellsPerAxis);
    const size_t side = n + 1;
    const size_t chunks = ChunksPerRow();
    int count = 0;
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            const uint64_t* row00 = &belowBits[(i * side + j) * chunks];  // (i, j)
            const uint64_t* row10 = row00 + side * chunks;                // (i + 1, j)
            const uint64_t* row01 = row00 + chunks;                       // (i, j + 1)
            const uint64_t* row11 = row10 + chunks;                       // (i + 1, j + 1)
            for (size_t chunk = 0; chunk < chunks; ++chunk) {
                const uint64_t a = row00[chunk], b = row10[chunk], c = row01[chunk], d = row11[chunk];
                const uint64_t anyBelow = a | a >> 1 | b | b >> 1 | c | c >> 1 | d | d >> 1;
                const uint64_t allBelow = a & a >> 1 & b & b >> 1 & c & c >> 1 & d & d >> 1;
                const size_t first = chunk * ChunkCells;
                const size_t cellsInChunk = std::min(ChunkCells, n - first);
                uint64_t cut = anyBelow & ~allBelow & ((uint64_t{1} << cellsInChunk) - 1);
                while (cut != 0) {
                    const unsigned k = static_cast<unsigned>(std::countr_zero(cut));
                    cut &= cut - 1;
                    const unsigned caseIndex = Bit(a, k) | Bit(b, k) << 1 | Bit(b, k + 1) << 2 | Bit(a, k + 1) << 3
                                               | Bit(c, k) << 4 | Bit(d, k) << 5 | Bit(d, k + 1) << 6
                                               | Bit(c, k + 1) << 7;
                    count += AppendCaseTriangles(cells[i][j][first + k], caseIndex, isoLevel);
                }
            }
        }
    }
    // The normals in one pass of independent iterations, which the processor overlaps.
    for (SurfaceTriangle& triangle : triangles)
        ComputeNormal(triangle);
    return count;
}

int CBlobSurface::TriangulateCell(const CellCorners& cell, float iso)
{
    unsigned caseIndex = 0;
    for (int c = 0; c < CubeCorners; ++c)
        if (cell.corner[c]->value < iso)  // strict: a value at the level, or NaN, is not below
            caseIndex |= 1u << c;
    const size_t first = triangles.size();
    const int count = AppendCaseTriangles(cell, caseIndex, iso);
    for (size_t t = first; t < triangles.size(); ++t)
        ComputeNormal(triangles[t]);
    return count;
}

int CBlobSurface::AppendCaseTriangles(const CellCorners& cell, unsigned caseIndex, float iso)
{
    const uint32_t mask = EdgeMaskTable[caseIndex];
    if (mask == 0)
        return 0;
    Point3 vertex[CubeEdges];
    for (int e = 0; e < CubeEdges; ++e)
        if (mask & (1u << e))
            vertex[e] = InterpolateEdge(iso, *cell.corner[EdgeCorners[e][0]], *cell.corner[EdgeCorners[e][1]]);

    const int8_t* row = CaseTriangleTable[caseIndex];
    int count = 0;
    for (int t = 0; row[t] != -1; t += 3) {
        SurfaceTriangle& triangle = triangles.emplace_back();
        triangle.vertex[0] = vertex[row[t]];
        triangle.vertex[1] = vertex[row[t + 1]];
        triangle.vertex[2] = vertex[row[t + 2]];
        ++count;
    }
    return count;
}

Point3 CBlobSurface::InterpolateEdge(float iso, const GridSample& p1, const GridSample& p2)
{
    // The case test puts the two values on different sides of iso, so they differ; the guard
    // only keeps a direct caller with equal values from dividing by zero.
    const float span = p2.value - p1.value;
    const float mu = span != 0.0f ? (iso - p1.value) / span : 0.0f;
    return {p1.x + mu * (p2.x - p1.x), p1.y + mu * (p2.y - p1.y), p1.z + mu * (p2.z - p1.z)};
}

void CBlobSurface::ComputeNormal(SurfaceTriangle& triangle)
{
    const Point3& a = triangle.vertex[0];
    const Point3& b = triangle.vertex[1];
    const Point3& c = triangle.vertex[2];
    const float ux = a.x - b.x, uy = a.y - b.y, uz = a.z - b.z;
    const float vx = a.x - c.x, vy = a.y - c.y, vz = a.z - c.z;
    // (A - B) x (A - C), which equals (B - A) x (C - A).
    const float nx = uy * vz - uz * vy;
    const float ny = uz * vx - ux * vz;
    const float nz = ux * vy - uy * vx;
    const float length = static_cast<float>(std::sqrt(static_cast<double>(nz * nz + ny * ny + nx * nx)));
    if (length == 0.0f) {
        triangle.normal = DegenerateNormal;
        return;
    }
    triangle.normal = {nx / length, ny / length, nz / length};
}
