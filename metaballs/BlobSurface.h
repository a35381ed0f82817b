// A field sampled on a regular grid over -1..1 per axis and turned, cell by cell with marching
// cubes, into a list of triangles with unit face normals at one level of the field.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "metaballs/BlobField.h"
#include "metaballs/CubeTables.h"

struct Point3 {
    float x, y, z;
};
static_assert(sizeof(Point3) == 3 * sizeof(float), "Point3 is passed to OpenGL as float[3]");

struct GridSample {
    float x, y, z;
    float value;
};

// The eight samples at the corners of one cell, in the corner order of CubeTables.h.
struct CellCorners {
    const GridSample* corner[CubeCorners];
};

struct SurfaceTriangle {
    Point3 vertex[3];
    Point3 normal;  // unit length, pointing to where the field is at or above the level
};

class CBlobSurface {
public:
    // Allocates the grid of cellsPerAxis cells per axis and samples the field once. A row
    // function, when given, must equal field point for point; SampleField then uses it.
    CBlobSurface(int cellsPerAxis, float isoLevel, FieldFunction field, FieldRowFunction rowField = nullptr);
    ~CBlobSurface();

    CBlobSurface(const CBlobSurface&) = delete;
    CBlobSurface& operator=(const CBlobSurface&) = delete;

    // Allocates the samples (at their positions, values 0) and cells (freeing any old ones);
    // LinkCells must follow.
    void AllocateGrid();
    void FreeGrid();
    // Writes every sample's field value (the positions stand from AllocateGrid) and marks
    // which lie below the level; nothing without a grid.
    void SampleField();
    // Points every cell's corners at its samples; nothing without a grid.
    void LinkCells();
    // Replaces the triangle list by the surface of the current samples; returns its length.
    int BuildSurface();
    // Appends the triangles of one cell and returns how many.
    int TriangulateCell(const CellCorners& cell, float iso);
    // Sends the triangle list to OpenGL (needs a current context); defined with the layer.
    void Draw() const;

    // The point between p1 and p2 where the linearly interpolated field equals iso.
    static Point3 InterpolateEdge(float iso, const GridSample& p1, const GridSample& p2);
    // Sets the triangle's unit normal, (B - A) x (C - A) normalised.
    static void ComputeNormal(SurfaceTriangle& triangle);

    bool HasGrid() const { return samples != nullptr && cells != nullptr; }
    const GridSample& Sample(int i, int j, int k) const { return samples[i][j][k]; }
    const CellCorners& Cell(int i, int j, int k) const { return cells[i][j][k]; }
    const std::vector<SurfaceTriangle>& GetTriangles() const { return triangles; }

private:
    // Appends the triangles of one case without their normals.
    int AppendCaseTriangles(const CellCorners& cell, unsigned caseIndex, float iso);
    // Marks every sample below the level, from the samples.
    void MarkBelow();
    size_t ChunksPerRow() const;

    int cellsPerAxis;
    float isoLevel;
    // [i][j][k] with i along x, j along y, k along z; each array is one contiguous block
    // behind its two levels of row pointers, so whole-grid passes run over flat memory.
    GridSample*** samples = nullptr;
    CellCorners*** cells = nullptr;
    FieldFunction field;
    FieldRowFunction rowField;
    // Drawn in append order; reserved once, cleared and refilled by every BuildSurface.
    std::vector<SurfaceTriangle> triangles;

    // Working storage, sized with the grid and reused every frame.
    std::vector<float> axis;       // the N + 1 grid coordinates, the same on every axis
    std::vector<float> rowValues;  // one row of field values from rowField
    // Below-the-level marks as bits: per row of samples along k, one word per chunk of cells.
    // Only AllocateGrid and SampleField write samples, and both bring the marks up to date.
    std::vector<uint64_t> belowBits;
};
