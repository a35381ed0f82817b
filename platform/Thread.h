// A thread of the highest priority the system grants, and sleeping.
#pragma once
#include <cstdint>

namespace platform {

struct Thread;

// Runs entry on a new thread at time-critical priority (or the highest the process may
// ask for). Null when no thread can be made.
Thread* StartTimeCriticalThread(void (*entry)());
// Waits until the thread has ended and releases it.
void JoinThread(Thread* thread);
void Sleep(uint32_t milliseconds);

}  // namespace platform
