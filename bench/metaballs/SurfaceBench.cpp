// One frame's CPU work on the intro's 26^3 grid: resample the blob field and rebuild the
// triangle list, with the blobs where the motion law has them at a given elapsed time.
#include <benchmark/benchmark.h>
#include <cstdint>
#include "metaballs/BlobField.h"
#include <vector>
#include "metaballs/BlobRows.h"
#include "metaballs/BlobSurface.h"

namespace {

void PlaceBlobsAt(uint32_t elapsed)
{
    MoveBlobs(static_cast<float>(elapsed) / 10.0f);
}

void BM_SurfaceFrame(benchmark::State& state)
{
    PlaceBlobsAt(static_cast<uint32_t>(state.range(0)));
    CBlobSurface surface(BlobGridCells, BlobIsoLevel, BlobField, BlobFieldRow);
    for (auto _ : state) {
        surface.SampleField();
        benchmark::DoNotOptimize(surface.BuildSurface());
    }
    state.counters["triangles"] = static_cast<double>(surface.GetTriangles().size());
}
BENCHMARK(BM_SurfaceFrame)->Arg(0)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_SampleField(benchmark::State& state)
{
    PlaceBlobsAt(static_cast<uint32_t>(state.range(0)));
    CBlobSurface surface(BlobGridCells, BlobIsoLevel, BlobField, BlobFieldRow);
    for (auto _ : state)
        surface.SampleField();
}
BENCHMARK(BM_SampleField)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The same sampling with each row set the processor runs, widest first (the plain set last):
// what each width buys.
void BM_SampleFieldRowSet(benchmark::State& state)
{
    const std::vector<const BlobRowSet*> sets = AvailableBlobRows();
    if (state.range(0) >= static_cast<int64_t>(sets.size())) {
        state.SkipWithError("the processor runs fewer row sets");
        return;
    }
    PlaceBlobsAt(5000);
    CBlobSurface surface(BlobGridCells, BlobIsoLevel, BlobField, BlobFieldRow);
    const BlobRowSet* chosen = blobRows;
    blobRows = sets[static_cast<size_t>(state.range(0))];
    state.SetLabel(blobRows->name);
    for (auto _ : state)
        surface.SampleField();
    blobRows = chosen;
}
BENCHMARK(BM_SampleFieldRowSet)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The same sampling through the point function alone, one call per sample: what the row
// function saves.
void BM_SampleFieldPointByPoint(benchmark::State& state)
{
    PlaceBlobsAt(static_cast<uint32_t>(state.range(0)));
    CBlobSurface surface(BlobGridCells, BlobIsoLevel, BlobField);
    for (auto _ : state)
        surface.SampleField();
}
BENCHMARK(BM_SampleFieldPointByPoint)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_BuildSurface(benchmark::State& state)
{
    PlaceBlobsAt(static_cast<uint32_t>(state.range(0)));
    CBlobSurface surface(BlobGridCells, BlobIsoLevel, BlobField, BlobFieldRow);
    for (auto _ : state)
        benchmark::DoNotOptimize(surface.BuildSurface());
}
BENCHMARK(BM_BuildSurface)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
