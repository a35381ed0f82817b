// One frame's CPU work on the intro's 26^3 grid: resample the blob field and rebuild the
// triangle list, with the blobs where the motion law has them at a given elapsed time.
#include <benchmark/benchmark.h>
#include <cstdint>
#include "metaballs/BlobField.h"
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
