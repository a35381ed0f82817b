/*
 * Unrolls a short loop into packed pairs of neighbouring samples, with a mask marking the backward
 * half of a ping-pong loop.
 */
#include "music/LoopPairs.h"

namespace {

uint32_t WalkLength(const XmSample& s)
{
    if (!s.data || s.loopLength == 0)
        return 0;
    if (s.loopKind == LoopForward)
        return s.loopLength;
    // Comparing with half the limit first keeps the doubling from overflowing.
    if (s.loopKind == LoopPingPong)
        return s.loopLength <= LongestTabledPeriod / 2 ? 2 * s.loopLength : 0;
    return 0;
}

}  // namespace

uint32_t LoopPairCount(const XmSample& s)
{
    const uint32_t period = WalkLength(s);
    if (period == 0 || period > LongestTabledPeriod)
        return 0;
    // Rounds up to whole periods so the table can repeat without a jump: for a least count of 100,
    // a period of 30 gives 120.
    return (LeastLoopPairs + period - 1) / period * period;
}

void WriteLoopPairs(const XmSample& s, uint64_t* pairs)
{
    const uint32_t period = WalkLength(s);
    const uint32_t count = LoopPairCount(s);
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t phase = k % period;
        const bool backward = phase >= s.loopLength;
        // Going backward the position of whole phase p (plus a fraction f) is sample
        // start + period - 1 - p with the fraction's complement.
        const uint32_t at = s.loopStart + (backward ? period - 1 - phase : phase);
        const uint32_t pair = uint32_t(uint16_t(s.data[at])) | uint32_t(uint16_t(s.data[at + 1])) << 16;
        pairs[k] = uint64_t(backward ? 0xFFFFFFFFu : 0u) << 32 | pair;
    }
}
