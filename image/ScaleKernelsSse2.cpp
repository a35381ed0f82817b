// The SSE2 set: the three components in three lanes of one vector (the fourth is spare, read
// from the float after the pixel), with the plain set's operations on the same values. x86-64
// builds only.
#include <immintrin.h>

#include <cstddef>

#include "image/ScaleKernels.h"

namespace {

#include "image/ScaleKernelBody.h"

struct Lanes {
    using Totals = __m128;
    static Totals Zero() { return _mm_setzero_ps(); }
    static Totals AddScaled(Totals totals, const float* pixel, float overlap)
    {
        return _mm_add_ps(totals, _mm_mul_ps(_mm_loadu_ps(pixel), _mm_set1_ps(overlap)));
    }
    static void Store(float* sum, Totals totals) { _mm_storeu_ps(sum, totals); }
};

}  // namespace

extern const ScaleKernelSet ScaleKernelsSse2;
const ScaleKernelSet ScaleKernelsSse2{"sse2", SumRow<Lanes>};
