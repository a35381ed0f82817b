// The plain set: one point at a time, in ordinary arithmetic. The reference for the other
// sets, and the set of builds for processors other than x86-64.
#include <cfloat>

#include "metaballs/BlobRows.h"

namespace {

#include "metaballs/BlobRowBody.h"

struct One {
    static constexpr int Points = 1;
    using Value = float;
    static Value Load(const float* p) { return *p; }
    static void Store(float* p, Value v) { *p = v; }
    // A row has no partial group of one point.
    static Value LoadFirst(const float* p, int) { return *p; }
    static void StoreFirst(float* p, Value v, int) { *p = v; }
    static Value Same(float v) { return v; }
    static Value Zero() { return 0.0f; }
    static Value Sub(Value a, Value b) { return a - b; }
    static Value Mul(Value a, Value b) { return a * b; }
    static Value Add(Value a, Value b) { return a + b; }
    static Value Div(Value a, Value b) { return a / b; }
    static Value Max(Value a, Value b) { return a > b ? a : b; }
};

}  // namespace

extern const BlobRowSet BlobRowsPlain;
const BlobRowSet BlobRowsPlain{"plain", Row<One>};
