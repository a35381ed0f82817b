// Which row set the blob field uses: the fastest the build has and the processor runs.
#include "metaballs/BlobRows.h"

#include "platform/Processor.h"

// The SSE2 and AVX sets are built for x86-64 (metaballs/CMakeLists.txt); elsewhere the plain
// set is the only one.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__EMSCRIPTEN__)

// Asked of the processor directly, not through AvailableBlobRows: the program then links no
// list and no plain set it does not use.
const BlobRowSet& FastestBlobRows()
{
    return platform::ProcessorHasAvx() ? BlobRowsAvx : BlobRowsSse2;
}

#else

const BlobRowSet& FastestBlobRows()
{
    return BlobRowsPlain;
}

#endif

const BlobRowSet* blobRows = &FastestBlobRows();

void BlobFieldRow(float x, float y, const float* z, int count, float* values)
{
    blobRows->row(x, y, z, count, values);
}
