#include "image/ScaleImage.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "image/ScaleKernels.h"

// The box filter works on 16-bit components (a byte b counts as b * 257) in single
// precision: each output pixel covers a box of the input, and every input pixel the box
// touches adds its components times the overlap. The boxes depend only on the output column
// (in x) and the output row (in y), so they are worked out once per column and row; the sums
// then take the same float operations in the same order as GLU's, and give the same texels.

namespace {

constexpr int Components = 3;
constexpr int ByteToWide = 257;  // 0..255 to 0..65535
constexpr int WideToByte = 8;    // back again: the top byte

// The boxes of all outputs along one axis, each a run of steps: box o has steps
// [first[o], first[o + 1]).
struct AxisBoxes {
    std::vector<BoxStep> steps;
    std::vector<int> first;
};

// Along one axis of sizeIn inputs and sizeOut outputs. A box reaching past either end wraps
// round to the other, as GLU's does.
AxisBoxes MakeBoxes(int sizeIn, int sizeOut)
{
    AxisBoxes boxes;
    const float conv = static_cast<float>(sizeIn) / static_cast<float>(sizeOut);
    const float halfConv = conv / 2;
    for (int o = 0; o < sizeOut; o++) {
        boxes.first.push_back(static_cast<int>(boxes.steps.size()));
        const float centre = static_cast<float>(conv * (o + 0.5));
        float low, high;
        if (sizeIn > sizeOut) {
            high = centre + halfConv;
            low = centre - halfConv;
        } else {
            high = static_cast<float>(centre + 0.5);
            low = static_cast<float>(centre - 0.5);
        }
        float at = low;
        int whole = static_cast<int>(std::floor(at));
        while (at < high) {
            const int index = (whole + sizeIn) % sizeIn;
            const float overlap = high < whole + 1 ? high - at : static_cast<float>(whole + 1) - at;
            boxes.steps.push_back({index, overlap});
            whole++;
            at = static_cast<float>(whole);
        }
    }
    boxes.first.push_back(static_cast<int>(boxes.steps.size()));
    return boxes;
}

inline uint8_t ToByte(float total, float area)
{
    const double wide = (static_cast<double>(total) + 0.5) / static_cast<double>(area);
    return static_cast<uint8_t>(static_cast<uint16_t>(static_cast<int32_t>(wide)) >> WideToByte);
}

// Exactly half in both directions: each output is the rounded mean of four inputs.
void Halve(const uint8_t* in, int widthIn, uint8_t* out, int widthOut, int heightOut)
{
    const size_t rowIn = static_cast<size_t>(widthIn) * Components;
    for (int y = 0; y < heightOut; y++) {
        const uint8_t* top = in + 2 * static_cast<size_t>(y) * rowIn;
        for (int x = 0; x < widthOut; x++)
            for (int k = 0; k < Components; k++) {
                const uint8_t* p = top + 2 * x * Components + k;
                const int sum = (p[0] + p[Components] + p[rowIn] + p[rowIn + Components]) * ByteToWide;
                *out++ = static_cast<uint8_t>(static_cast<uint16_t>((sum + 2) / 4) >> WideToByte);
            }
    }
}

}  // namespace

void ScaleImageRgb(const uint8_t* in, int widthIn, int heightIn, uint8_t* out, int widthOut, int heightOut)
{
    if (!in || !out || widthIn <= 0 || heightIn <= 0 || widthOut <= 0 || heightOut <= 0)
        return;
    if (widthIn == widthOut * 2 && heightIn == heightOut * 2) {
        Halve(in, widthIn, out, widthOut, heightOut);
        return;
    }
    const AxisBoxes columns = MakeBoxes(widthIn, widthOut);
    const AxisBoxes rows = MakeBoxes(heightIn, heightOut);

    // Input rows as floats, converted when a box first needs them: a few rows at a time in
    // a small cache (one slot per row step of the tallest box), each with one spare float
    // at its end so that a pixel loads as four.
    size_t slots = 1;
    for (int i = 0; i < heightOut; i++)
        slots = std::max(slots, static_cast<size_t>(rows.first[i + 1] - rows.first[i]));
    const size_t rowValues = static_cast<size_t>(widthIn) * Components;
    std::vector<float> cache(slots * (rowValues + 1), 0.0f);
    std::vector<int> cachedRow(slots, -1);
    std::vector<const float*> lines(slots);
    // One output row's box sums (four floats a pixel, the last spare) and areas.
    std::vector<float> sums(4 * static_cast<size_t>(widthOut) + 4);
    std::vector<float> areas(static_cast<size_t>(widthOut));

    for (int i = 0; i < heightOut; i++) {
        const BoxStep* rowFirst = rows.steps.data() + rows.first[i];
        const int rowSteps = rows.first[i + 1] - rows.first[i];
        for (int r = 0; r < rowSteps; r++) {
            // Step r of every box uses slot r; neighbouring boxes mostly start on the same row.
            float* line = cache.data() + static_cast<size_t>(r) * (rowValues + 1);
            if (cachedRow[r] != rowFirst[r].index) {
                const uint8_t* source = in + static_cast<size_t>(rowFirst[r].index) * rowValues;
                for (size_t v = 0; v < rowValues; v++)
                    line[v] = static_cast<float>(source[v] * ByteToWide);
                cachedRow[r] = rowFirst[r].index;
            }
            lines[r] = line;
        }
        // The box sums of the row first (through the chosen kernel set), then their quotients,
        // which no longer wait on each other's sums.
        const BoxRow row{lines.data(), rowFirst, rowSteps, columns.steps.data(), columns.first.data(), widthOut};
        scaleKernels->sumRow(row, sums.data(), areas.data());
        for (int j = 0; j < widthOut; j++)
            for (int k = 0; k < Components; k++)
                *out++ = ToByte(sums[4 * static_cast<size_t>(j) + k], areas[j]);
    }
}
