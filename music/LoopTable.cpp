/*
 * Builds, attaches and frees the table that holds a sample's short loop unrolled. AttachLoopTable
 * picks the form: ping-pong loops get packed pairs with a direction mask, forward loops get plain
 * samples. LoopTableLength decides the size for both, and 0 means the sample gets no table.
 */
#include "music/LoopTable.h"

#include <cstdlib>

namespace {

uint32_t WalkLength(const XmSample& s)
{
    if (!s.data || s.loopLength == 0)
        return 0;
    if (s.loopKind == LoopForward)
        return s.loopLength;
    if (s.loopKind == LoopPingPong)
        return s.loopLength <= LongestTabledPeriod / 2 ? 2 * s.loopLength : 0;
    return 0;
}

}  // namespace

uint32_t LoopTableLength(const XmSample& s)
{
    const uint32_t period = WalkLength(s);
    if (period == 0 || period > LongestTabledPeriod)
        return 0;
    return (LeastTableLength + period - 1) / period * period;
}

void WriteLoopSamples(const XmSample& s, int16_t* samples)
{
    const uint32_t length = LoopTableLength(s);
    // Indexing by loopLength alone suits forward loops only. The spare entries continue the loop,
    // so reading a little past the end meets its first samples again.
    for (uint32_t k = 0; k < length + SpareSamples; ++k)
        samples[k] = s.data[s.loopStart + k % s.loopLength];
}

void WriteLoopPairs(const XmSample& s, uint64_t* pairs)
{
    const uint32_t period = WalkLength(s);
    const uint32_t length = LoopTableLength(s);
    for (uint32_t k = 0; k < length; ++k) {
        const uint32_t phase = k % period;
        const bool backward = phase >= s.loopLength;
        // Going backward the position of whole phase p (plus a fraction f) is sample
        // start + period - 1 - p with the fraction's complement.
        const uint32_t at = s.loopStart + (backward ? period - 1 - phase : phase);
        // Reads one sample beyond at, so data must extend past the loop's last sample. With
        // loopStart 10 and loopLength 3, at runs 10, 11, 12, 12, 11, 10.
        const uint32_t pair = uint32_t(uint16_t(s.data[at])) | uint32_t(uint16_t(s.data[at + 1])) << 16;
        pairs[k] = uint64_t(backward ? 0xFFFFFFFFu : 0u) << 32 | pair;
    }
}

// Expects a sample without a table, since the pointers are overwritten.
void AttachLoopTable(XmSample& s)
{
    const uint32_t length = LoopTableLength(s);
    if (length == 0)
        return;
    if (s.loopKind == LoopPingPong) {
        s.loopPairs = static_cast<uint64_t*>(malloc(sizeof(uint64_t) * length));
        if (s.loopPairs)
            WriteLoopPairs(s, s.loopPairs);
    } else {
        s.loopSamples = static_cast<int16_t*>(malloc(sizeof(int16_t) * (size_t(length) + SpareSamples)));
        if (s.loopSamples)
            WriteLoopSamples(s, s.loopSamples);
    }
    // The length is set only once a table exists; after a failed allocation the sample simply goes
    // without one.
    if (s.loopPairs || s.loopSamples)
        s.loopTableLength = length;
}

void FreeLoopTable(XmSample& s)
{
    free(s.loopSamples);
    free(s.loopPairs);
    // Clearing the pointers makes a second call harmless.
    s.loopSamples = nullptr;
    s.loopPairs = nullptr;
    s.loopTableLength = 0;
}
