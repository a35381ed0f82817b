// The scalar field of three blobs whose terms fall off with the fourth power of the per-axis
// distances (a lone blob's iso-surface is a rounded cube), and the law that moves them.
#pragma once

// A field sampled by the marching-cubes surface: value at (x, y, z), no context.
using FieldFunction = float (*)(float x, float y, float z);
// The same field over a row of points along z: values[k] = field(x, y, z[k]) for k < count,
// bit for bit. Lets the surface sample a whole row in one tight, vectorisable loop.
using FieldRowFunction = void (*)(float x, float y, const float* z, int count, float* values);

struct Blob {
    float strength;
    float x, y, z;  // centre
};

constexpr int BlobCount = 3;

// The three blobs; strengths are fixed, the centres are rewritten by MoveBlobs once a frame.
extern Blob blobs[BlobCount];

// The intro's surface: 25 cells per axis over -1..1, taken at this level of the field.
constexpr int BlobGridCells = 25;
constexpr float BlobIsoLevel = 0.5f;

// Sum over the blobs of strength^2 / (dz^4 + dy^4 + dx^4), in single precision.
float BlobField(float x, float y, float z);
// BlobField along a row, with the same operations in the same order, through the chosen row
// set (metaballs/BlobRows.h: eight points at a time where the processor has AVX, four with
// SSE2, one at a time otherwise).
void BlobFieldRow(float x, float y, const float* z, int count, float* values);

// Puts the centres where the motion law has them at angle a = elapsed / 10.
void MoveBlobs(float a);
