// Which row set the blob field uses: the fastest the build has and the processor runs.
#include "metaballs/BlobRows.h"

#include "platform/Processor.h"

// The SSE2 and AVX sets are built for x86-64 (metaballs/CMakeLists.txt); elsewhere the plain
// set is the only one.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__EMSCRIPTEN__)

std::vector<const BlobRowSet*> AvailableBlobRows()
{
    if (platform::ProcessorHasAvx())
        return {&BlobRowsAvx, &BlobRowsSse2, &BlobRowsPlain};
    return {&BlobRowsSse2, &BlobRowsPlain};
}

#else

std::vector<const BlobRowSet*> AvailableBlobRows()
{
    return {&BlobRowsPlain};
}

#endif

const BlobRowSet& FastestBlobRows()
{
    return *AvailableBlobRows().front();
}

const BlobRowSet* blobRows = &FastestBlobRows();

void BlobFieldRow(float x, float y, const float* z, int count, float* values)
{
    blobRows->row(x, y, z, count, values);
}
