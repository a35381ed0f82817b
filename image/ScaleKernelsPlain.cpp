// The plain set: one component at a time, in ordinary arithmetic. The reference for the other
// set, and the set of builds for processors other than x86-64.
#include <cstddef>

#include "image/ScaleKernels.h"

namespace {

#include "image/ScaleKernelBody.h"

struct One {
    struct Totals {
        float component[Components];
    };
    static Totals Zero() { return {}; }
    static Totals AddScaled(Totals totals, const float* pixel, float overlap)
    {
        for (int k = 0; k < Components; k++)
            totals.component[k] += pixel[k] * overlap;
        return totals;
    }
    static void Store(float* sum, const Totals& totals)
    {
        for (int k = 0; k < Components; k++)
            sum[k] = totals.component[k];
    }
};

}  // namespace

extern const ScaleKernelSet ScaleKernelsPlain;
const ScaleKernelSet ScaleKernelsPlain{"plain", SumRow<One>};
