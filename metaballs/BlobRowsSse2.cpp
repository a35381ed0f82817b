// The SSE2 set: four points at a time in four float lanes, with the plain set's operations on
// the same values. x86-64 builds only.
#include <immintrin.h>

#include <cfloat>

#include "metaballs/BlobRows.h"

namespace {

#include "metaballs/BlobRowBody.h"

// Supplies the lane type and arithmetic that Row<Four> is built from.
struct Four {
    static constexpr int Points = 4;
    using Value = __m128;
    static Value Load(const float* p) { return _mm_loadu_ps(p); }
    static void Store(float* p, Value v) { _mm_storeu_ps(p, v); }
    // Takes n from 0 to 4; the lanes from n on hold zero, and nothing past p[n - 1] is read.
    static Value LoadFirst(const float* p, int n)
    {
        // _mm_load_ps needs a 16-byte boundary, hence the alignas.
        alignas(16) float padded[4] = {};
        for (int i = 0; i < n; ++i)
            padded[i] = p[i];
        return _mm_load_ps(padded);
    }
    // Writes back just the first n lanes, so floats after the end of the row keep their values.
    static void StoreFirst(float* p, Value v, int n)
    {
        alignas(16) float padded[4];
        _mm_store_ps(padded, v);
        for (int i = 0; i < n; ++i)
            p[i] = padded[i];
    }
    static Value Same(float v) { return _mm_set1_ps(v); }
    static Value Zero() { return _mm_setzero_ps(); }
    static Value Sub(Value a, Value b) { return _mm_sub_ps(a, b); }
    static Value Mul(Value a, Value b) { return _mm_mul_ps(a, b); }
    static Value Add(Value a, Value b) { return _mm_add_ps(a, b); }
    static Value Div(Value a, Value b) { return _mm_div_ps(a, b); }
    // With a NaN in either operand the result is b, so swapping the arguments can change it.
    static Value Max(Value a, Value b) { return _mm_max_ps(a, b); }
};

}  // namespace

extern const BlobRowSet BlobRowsSse2;
const BlobRowSet BlobRowsSse2{"sse2", Row<Four>};
