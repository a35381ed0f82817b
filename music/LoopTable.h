// A short loop laid out for the mixer as a straight line: the loop's way round (once round a
// forward loop; forward then back for a ping-pong loop) repeated to about a thousand entries,
// so that a voice on the loop is mixed in long straight runs and wraps only once per table.
// Entry k stands for the whole phase k of the walk (LoopWalk below).
//
// A forward loop's table is the walk's samples (loopSamples): entry k is the loop's sample
// k mod length, also for the SpareSamples entries after the last (the first of them is what
// interpolation reads next). The mixer reads it as it reads sample data.
//
// A ping-pong loop's table is pairs (loopPairs): entry k holds in its low 32 bits the two
// samples interpolated at phase k (the first in the low half), in its high 32 bits a mask that
// turns the phase's fraction into the position's fraction: 0 going forward, all ones going
// backward, where the position is start + period - 2^-32 - phase.
#pragma once
#include <cstdint>

#include "music/Module.h"

// A voice's way round a loop as a phase that runs from 0 up to the period and starts again at
// 0. A forward loop's period is its length, and phase u lies at start + u. A ping-pong loop's
// period is twice its length: the first half plays forward from start, the second backward,
// phase u at start + period - 2^-32 - u (where reflecting at the loop's ends puts it). 32.32
// values, like the mixer's positions.
struct LoopWalk {
    uint64_t start;
    uint64_t length;
    uint64_t period;
};

// The position of a phase of the walk.
inline uint64_t PositionOnLoop(const LoopWalk& walk, uint64_t phase)
{
    return walk.start + (phase < walk.length ? phase : walk.period - 1 - phase);
}

// Loops whose walk is longer than this many samples get no table.
constexpr uint32_t LongestTabledPeriod = 1024;
// A table holds whole walks and at least this many entries.
constexpr uint32_t LeastTableLength = 1024;

// How many entries (phases) the sample's table has: 0 for a sample without a loop or with a
// long one.
uint32_t LoopTableLength(const XmSample& sample);

// Write the table of a sample whose loop and guard sample are in place (WriteGuardSample):
// LoopTableLength(sample) + SpareSamples samples (a forward loop's), or LoopTableLength(sample)
// pairs (a ping-pong loop's).
void WriteLoopSamples(const XmSample& sample, int16_t* samples);
void WriteLoopPairs(const XmSample& sample, uint64_t* pairs);

// Gives the sample its table, or none when it gets none or there is no memory for one (the
// table only speeds up the mixing). FreeLoopTable releases it.
void AttachLoopTable(XmSample& sample);
void FreeLoopTable(XmSample& sample);
