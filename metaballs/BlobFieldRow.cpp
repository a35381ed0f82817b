// BlobField along a row of points, several points per instruction: the same operations in the
// same order per point as BlobField, so every value is bit for bit the point form's.
#include <cfloat>
#include <cstdint>
#include "metaballs/BlobField.h"
#include "platform/Processor.h"
#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

// What a row shares for one blob: x and y are fixed along it, only z varies.
struct RowBlob {
    float strength2;
    float centreZ;
    float dy4;
    float dx4;
};

void PrepareRow(float x, float y, RowBlob (&row)[BlobCount])
{
    for (int b = 0; b < BlobCount; ++b) {
        const Blob& blob = blobs[b];
        const float dx = x - blob.x;
        const float dy = y - blob.y;
        row[b] = {blob.strength * blob.strength, blob.z, dy * dy * dy * dy, dx * dx * dx * dx};
    }
}

#if !defined(__SSE2__)

// The point form's terms for one point: z first, then y, then x in the denominator, which
// the guard keeps at or above the smallest normal float (NaN stays NaN).
float PlainPoint(const RowBlob (&row)[BlobCount], float z)
{
    float value = 0.0f;
    for (const RowBlob& blob : row) {
        const float dz = z - blob.centreZ;
        float denominator = dz * dz * dz * dz + blob.dy4 + blob.dx4;
        if (denominator < FLT_MIN)
            denominator = FLT_MIN;
        value += blob.strength2 / denominator;
    }
    return value;
}

#else

// Four points. max(FLT_MIN, d) returns d when d is NaN, as the plain guard does.
inline __m128 FourPoints(const RowBlob (&row)[BlobCount], __m128 z)
{
    const __m128 smallest = _mm_set1_ps(FLT_MIN);
    __m128 value = _mm_setzero_ps();
    for (const RowBlob& blob : row) {
        const __m128 dz = _mm_sub_ps(z, _mm_set1_ps(blob.centreZ));
        __m128 denominator = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(dz, dz), dz), dz);
        denominator = _mm_add_ps(_mm_add_ps(denominator, _mm_set1_ps(blob.dy4)), _mm_set1_ps(blob.dx4));
        denominator = _mm_max_ps(smallest, denominator);
        value = _mm_add_ps(value, _mm_div_ps(_mm_set1_ps(blob.strength2), denominator));
    }
    return value;
}

// Points from first to count, four at a time; a last partial group is computed on a padded
// copy and only its real points are stored.
void RowFromSse(const RowBlob (&row)[BlobCount], const float* z, int first, int count, float* values)
{
    int k = first;
    for (; k + 4 <= count; k += 4)
        _mm_storeu_ps(values + k, FourPoints(row, _mm_loadu_ps(z + k)));
    if (k < count) {
        alignas(16) float zPadded[4] = {};
        alignas(16) float valuesPadded[4];
        for (int i = 0; k + i < count; ++i)
            zPadded[i] = z[k + i];
        _mm_store_ps(valuesPadded, FourPoints(row, _mm_load_ps(zPadded)));
        for (int i = 0; k + i < count; ++i)
            values[k + i] = valuesPadded[i];
    }
}

#if defined(__GNUC__)
#define QUILL_HAVE_AVX_ROW 1

// Lane masks for a last partial group of eight: MaskFrom + 8 - n selects the first n lanes.
alignas(32) const int32_t LaneMasks[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};

// Eight points, as FourPoints, or the first count - k of them in the last group (lanes past
// the end are neither read nor written). Built for AVX whatever the build's baseline; only
// called where the processor has it. Division, multiplication and addition round alike in
// every width.
__attribute__((target("avx"))) inline __m256 EightPoints(const RowBlob (&row)[BlobCount], __m256 z)
{
    const __m256 smallest = _mm256_set1_ps(FLT_MIN);
    __m256 value = _mm256_setzero_ps();
    for (const RowBlob& blob : row) {
        const __m256 dz = _mm256_sub_ps(z, _mm256_set1_ps(blob.centreZ));
        __m256 denominator = _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(dz, dz), dz), dz);
        denominator = _mm256_add_ps(_mm256_add_ps(denominator, _mm256_set1_ps(blob.dy4)), _mm256_set1_ps(blob.dx4));
        denominator = _mm256_max_ps(smallest, denominator);
        value = _mm256_add_ps(value, _mm256_div_ps(_mm256_set1_ps(blob.strength2), denominator));
    }
    return value;
}

__attribute__((target("avx"))) void RowFromAvx(const RowBlob (&row)[BlobCount], const float* z, int count,
                                               float* values)
{
    int k = 0;
    for (; k + 8 <= count; k += 8)
        _mm256_storeu_ps(values + k, EightPoints(row, _mm256_loadu_ps(z + k)));
    if (k < count) {
        const __m256i lanes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(LaneMasks + 8 - (count - k)));
        _mm256_maskstore_ps(values + k, lanes, EightPoints(row, _mm256_maskload_ps(z + k, lanes)));
    }
}

// Asked once: the intro's surface samples its first rows while static objects are being
// constructed.
bool ProcessorHasAvx()
{
    static const bool hasAvx = [] { return platform::ProcessorHasAvx(); }();
    return hasAvx;
}
#endif

#endif

}  // namespace

void BlobFieldRowNarrow(float x, float y, const float* z, int count, float* values)
{
    RowBlob row[BlobCount];
    PrepareRow(x, y, row);
#if defined(__SSE2__)
    RowFromSse(row, z, 0, count, values);
#else
    for (int k = 0; k < count; ++k)
        values[k] = PlainPoint(row, z[k]);
#endif
}

void BlobFieldRow(float x, float y, const float* z, int count, float* values)
{
#if defined(QUILL_HAVE_AVX_ROW)
    if (ProcessorHasAvx()) {
        RowBlob row[BlobCount];
        PrepareRow(x, y, row);
        RowFromAvx(row, z, count, values);
        return;
    }
#endif
    BlobFieldRowNarrow(x, y, z, count, values);
}
