/*
 * Defines the shared empty sample and overwrites, in place, the sample just past a loop.
 */
#include "music/Module.h"

XmSample EmptySample{};

void WriteGuardSample(XmSample& s)
{
    const uint32_t loopEnd = s.loopStart + s.loopLength;
    if (s.loopKind == LoopPingPong)
        s.data[loopEnd] = s.data[loopEnd - 1];
    else if (s.loopKind == LoopForward)
        s.data[loopEnd] = s.data[s.loopStart];
}
