// A thread of the highest priority the system grants, sleeping, and how the player's periodic
// refill runs.
#pragma once
#include <cstdint>

namespace platform {

struct Thread;

// Runs entry on a new thread at time-critical priority (or the highest the process may
// ask for). Null when no thread can be made.
Thread* StartTimeCriticalThread(void (*entry)());
// Starts the player's refill. Where the system has threads this is a time-critical thread
// that runs loop, which polls and sleeps until it is asked to stop; round is not used.
// Where it has none (a web page), loop never runs: the audio device calls round, one poll,
// each time it has taken bytes from the ring. Null when neither can be set up.
Thread* StartRefill(void (*loop)(), void (*round)());
// Waits until the thread has ended (or the device no longer calls round) and releases it.
void JoinThread(Thread* thread);
void Sleep(uint32_t milliseconds);

}  // namespace platform
