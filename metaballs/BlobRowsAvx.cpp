// The AVX set: eight points at a time in eight float lanes, with the plain set's operations on
// the same values. Compiled for AVX (this file alone) and chosen only where the processor has
// it; x86-64 builds only.
#include <immintrin.h>

#include <cfloat>
#include <cstdint>

#include "metaballs/BlobRows.h"

namespace {

#include "metaballs/BlobRowBody.h"

// Lane masks for a last partial group: LaneMasks + 8 - n selects the first n lanes.
alignas(32) const int32_t LaneMasks[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};

struct Eight {
    static constexpr int Points = 8;
    using Value = __m256;
    static Value Load(const float* p) { return _mm256_loadu_ps(p); }
    static void Store(float* p, Value v) { _mm256_storeu_ps(p, v); }
    // Lanes past the first n are neither read nor written.
    static __m256i FirstLanes(int n) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(LaneMasks + 8 - n)); }
    static Value LoadFirst(const float* p, int n) { return _mm256_maskload_ps(p, FirstLanes(n)); }
    static void StoreFirst(float* p, Value v, int n) { _mm256_maskstore_ps(p, FirstLanes(n), v); }
    static Value Same(float v) { return _mm256_set1_ps(v); }
    static Value Zero() { return _mm256_setzero_ps(); }
    static Value Sub(Value a, Value b) { return _mm256_sub_ps(a, b); }
    static Value Mul(Value a, Value b) { return _mm256_mul_ps(a, b); }
    static Value Add(Value a, Value b) { return _mm256_add_ps(a, b); }
    static Value Div(Value a, Value b) { return _mm256_div_ps(a, b); }
    static Value Max(Value a, Value b) { return _mm256_max_ps(a, b); }
};

}  // namespace

extern const BlobRowSet BlobRowsAvx;
const BlobRowSet BlobRowsAvx{"avx", Row<Eight>};
