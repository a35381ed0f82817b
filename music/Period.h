// Note periods: the linear table and the Amiga table.
#pragma once
#include <cstdint>

// Periods stay inside this window. Both ends are far outside hearing (the step is floored
// at 100 Hz and capped by the voice), and unbounded slides can never overflow.
constexpr int32_t PeriodLimit = 1 << 20;

int32_t ClampPeriod(int64_t period);

// Amiga period of the 0-based note with the sample's finetune (-128..127). The note is not
// wrapped to 8 bits, so an arpeggio may ask for notes above 255.
int32_t AmigaPeriod(int note, int finetune);

// Period of the 0-based real note in the module's frequency mode.
int32_t NotePeriod(bool linearFrequencies, int note, int finetune);
