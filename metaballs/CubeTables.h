// The marching-cubes tables for our corner and edge numbering of a grid cell.
//
// Corners (offsets along i = x, j = y, k = z):
//   0 (0,0,0)  1 (1,0,0)  2 (1,0,1)  3 (0,0,1)  4 (0,1,0)  5 (1,1,0)  6 (1,1,1)  7 (0,1,1)
// Edges (the first corner is where interpolation starts):
//   0: 0-1  1: 1-2  2: 2-3  3: 3-0  4: 4-5  5: 5-6  6: 6-7  7: 7-4  8: 0-4  9: 1-5  10: 2-6  11: 3-7
// A case index has bit c set when corner c lies below the iso level.
#pragma once
#include <cstdint>

constexpr int CubeCorners = 8;
constexpr int CubeEdges = 12;
constexpr int CubeCases = 256;
constexpr int CaseRowLength = 16;  // up to five triangles of three edges, then -1

extern const int CornerOffsets[CubeCorners][3];
extern const int EdgeCorners[CubeEdges][2];

// Bit e set when edge e joins a corner below the iso level to one that is not (12 bits).
extern const uint16_t EdgeMaskTable[CubeCases];

// Triangles of each case as triples of edge numbers, ended by -1. Vertex order gives the face
// normal (B - A) x (C - A) pointing to the side at or above the iso level. Edge numbers fit a
// byte, which keeps the table at 4 KB.
extern const int8_t CaseTriangleTable[CubeCases][CaseRowLength];
