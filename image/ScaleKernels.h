// The image scaler's inner loop: one output row's box sums. It comes in sets, one per
// instruction set (plain, SSE2), that give the same sums bit for bit; the plain set is the
// reference the other is tested against. One set is chosen at start-up.
#pragma once
#include <vector>

// One input row or column a box touches, and by how much.
struct BoxStep {
    int index;
    float overlap;
};

// What one output row's sums read: the input rows its box touches, as floats (three per
// pixel, with one spare float after the last pixel), and each output column's box.
struct BoxRow {
    const float* const* lines;  // rowSteps lines
    const BoxStep* rowFirst;    // rowSteps steps: each line's overlap
    int rowSteps;
    const BoxStep* columnSteps;  // box j has columnSteps[columnFirst[j]..columnFirst[j + 1])
    const int* columnFirst;
    int widthOut;
};

// One instruction set's kernel.
struct ScaleKernelSet {
    const char* name;
    // For each output column j: the three components' box sums at sums[4 j..4 j + 2] (4 j + 3
    // is spare and may be written) and the box's area at areas[j].
    void (*sumRow)(const BoxRow& row, float* sums, float* areas);
};

// One component at a time: the reference. Every build has it.
extern const ScaleKernelSet ScaleKernelsPlain;
// The three components in three lanes (x86-64 builds).
extern const ScaleKernelSet ScaleKernelsSse2;

// The fastest set this build has that the processor runs.
const ScaleKernelSet& FastestScaleKernels();
// The set ScaleImageRgb uses: FastestScaleKernels() from start-up. Tests and benchmarks choose
// another while nothing scales.
extern const ScaleKernelSet* scaleKernels;
// The sets this build has that the processor runs, fastest first (the plain set last).
std::vector<const ScaleKernelSet*> AvailableScaleKernels();
