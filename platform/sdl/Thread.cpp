// Threads on the standard library, raised to a real-time round-robin priority where the
// process may ask for one.
#include "platform/Thread.h"

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <thread>

namespace platform {

struct Thread {
    std::thread thread;
};

namespace {
constexpr int PriorityAboveMinimum = 10;
}

Thread* StartTimeCriticalThread(void (*entry)())
{
    Thread* thread = new Thread;
    try {
        thread->thread = std::thread(entry);
    } catch (...) {
        delete thread;
        return nullptr;
    }
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_RR) + PriorityAboveMinimum;
    pthread_setschedparam(thread->thread.native_handle(), SCHED_RR, &param);  // refused without privileges: fine
    return thread;
}

void JoinThread(Thread* thread)
{
    if (!thread)
        return;
    thread->thread.join();
    delete thread;
}

void Sleep(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace platform
