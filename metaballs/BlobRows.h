// The blob field along a row of points, in sets, one per instruction set (plain, SSE2, AVX),
// that give the same values bit for bit as BlobField point by point; the plain set is the
// reference the others are tested against. One set is chosen at start-up.
#pragma once
#include <vector>
#include "metaballs/BlobField.h"

// One instruction set's row: values[k] = BlobField(x, y, z[k]) for k < count.
struct BlobRowSet {
    const char* name;
    FieldRowFunction row;
};

// One point at a time: the reference. Every build has it.
extern const BlobRowSet BlobRowsPlain;
// Four points at a time (x86-64 builds), and eight where the processor has AVX.
extern const BlobRowSet BlobRowsSse2;
extern const BlobRowSet BlobRowsAvx;

// The fastest set this build has that the processor runs.
const BlobRowSet& FastestBlobRows();
// The set BlobFieldRow uses: FastestBlobRows() from start-up. Tests and benchmarks choose
// another on the main thread while no surface samples.
extern const BlobRowSet* blobRows;
// The sets this build has that the processor runs, fastest first (the plain set last).
std::vector<const BlobRowSet*> AvailableBlobRows();
