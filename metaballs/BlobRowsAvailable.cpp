// Every row set the build has that the processor runs, for the tests and benchmarks that compare
// them (a file of its own: the program, which asks only for the fastest, links none of this).
#include "metaballs/BlobRows.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__EMSCRIPTEN__)

std::vector<const BlobRowSet*> AvailableBlobRows()
{
    if (&FastestBlobRows() == &BlobRowsAvx)
        return {&BlobRowsAvx, &BlobRowsSse2, &BlobRowsPlain};
    return {&BlobRowsSse2, &BlobRowsPlain};
}

#else

std::vector<const BlobRowSet*> AvailableBlobRows()
{
    return {&BlobRowsPlain};
}

#endif
