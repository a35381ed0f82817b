// The performance counter's reading as the tick count: milliseconds, wrapping at 2^32.
#pragma once

#include <cstdint>

// Whole seconds and the rest apart: counts times 1000 would overflow 64 bits after decades.
inline uint32_t MillisecondsFromCounts(uint64_t counts, uint64_t perSecond)
{
    return uint32_t(counts / perSecond * 1000 + counts % perSecond * 1000 / perSecond);
}
