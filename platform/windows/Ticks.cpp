// The tick count on Win32: milliseconds since the system started, wrapping at 2^32.
//
// Read from the performance counter, not GetTickCount: GetTickCount steps by the system
// timer's 10-16 ms, so at 60 Hz every so many frames would move twice as far (judder). The
// performance counter runs at a fixed rate of a megahertz or more from start-up, needs no
// system-wide timer change (timeBeginPeriod) to be set and undone, and winmm stays the sound's
// alone.
#include "platform/Ticks.h"

#include <windows.h>

#include "platform/windows/CounterTicks.h"

namespace platform {

uint32_t GetTickCount()
{
    // The frequency is fixed while the system runs, and both calls succeed on Windows XP and
    // later.
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return MillisecondsFromCounts(uint64_t(now.QuadPart), uint64_t(frequency.QuadPart));
}

}  // namespace platform
