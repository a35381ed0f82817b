// The box sums' body, written once for any width: each instruction set's file
// (ScaleKernelsPlain.cpp, ScaleKernelsSse2.cpp) includes this, then defines its lane type L,
// which holds one pixel's three component totals:
//   L::Totals                  the three totals
//   L::Zero(), L::AddScaled(totals, const float* pixel, float overlap) (each component times
//   the overlap, added to its total), L::Store(float* sum, totals) (four floats, the last spare)
// Every width does the same operations on the same values in the same order, so every sum is
// bit for bit the plain set's. Included once per instruction set, inside that file's anonymous
// namespace.

constexpr int Components = 3;

// The box sums of the row first, then their quotients (the scaler's), which no longer wait on
// each other's sums.
template <class L> void SumRow(const BoxRow& row, float* sums, float* areas)
{
    for (int j = 0; j < row.widthOut; j++) {
        const BoxStep* columnFirst = row.columnSteps + row.columnFirst[j];
        const BoxStep* columnEnd = row.columnSteps + row.columnFirst[j + 1];
        float area = 0.0f;
        typename L::Totals totals = L::Zero();
        for (int r = 0; r < row.rowSteps; r++) {
            const float* line = row.lines[r];
            const float rowOverlap = row.rowFirst[r].overlap;
            for (const BoxStep* c = columnFirst; c != columnEnd; c++) {
                const float overlap = c->overlap * rowOverlap;
                area += overlap;
                totals = L::AddScaled(totals, line + c->index * Components, overlap);
            }
        }
        L::Store(sums + 4 * static_cast<size_t>(j), totals);
        areas[j] = area;
    }
}
