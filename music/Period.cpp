#include "music/Period.h"
#include <algorithm>
#include <cmath>

namespace {

// 1/12 as the single-precision constant the table is defined with.
constexpr float SemitoneExponent = 1.0f / 12.0f;

// Table exponents are kept to a range no note (0..255, plus an arpeggio) leaves.
constexpr int MaxTableExponent = 512;

// Amiga period of one table entry, before finetune.
int64_t AmigaTableEntry(int e)
{
    e = std::clamp(e, -MaxTableExponent, MaxTableExponent);
    return static_cast<int64_t>(13.375 * std::pow(2.0, e * static_cast<double>(SemitoneExponent)));
}

}  // namespace

int32_t ClampPeriod(int64_t period)
{
    return static_cast<int32_t>(std::clamp<int64_t>(period, -PeriodLimit, PeriodLimit));
}

int32_t AmigaPeriod(int note, int finetune)
{
    const int64_t c = AmigaTableEntry(132 - note);
    // A finetune interpolates toward the neighbouring semitone on its side.
    if (finetune >= 0 || note == 0) {
        const int64_t d = AmigaTableEntry(131 - note);
        return ClampPeriod(c + (c - d) * finetune / -128);
    }
    const int64_t d = AmigaTableEntry(133 - note);
    return ClampPeriod(c + (c - d) * -finetune / -128);
}

int32_t NotePeriod(bool linearFrequencies, int note, int finetune)
{
    if (linearFrequencies)
        return 7680 - 64 * note - finetune / 2;
    return AmigaPeriod(note, finetune);
}
