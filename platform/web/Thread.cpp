// A page has one thread. The player's refill runs from the audio device's pull instead.
#include "platform/Thread.h"
#include <emscripten.h>
#include "platform/web/PageServices.h"

namespace platform {

struct Thread {
    void (*round)();
};

namespace {
Thread* refill = nullptr;  // the refill the device's pull runs, while there is one
}

Thread* StartTimeCriticalThread(void (*)())
{
    return nullptr;
}

Thread* StartRefill(void (*)(), void (*round)())
{
    if (refill || !round)
        return nullptr;
    refill = new Thread{round};
    return refill;
}

void JoinThread(Thread* thread)
{
    if (!thread)
        return;
    if (thread == refill)
        refill = nullptr;
    delete thread;
}

// Nothing else can run while the one thread waits, so this only passes the time.
void Sleep(uint32_t milliseconds)
{
    const double until = emscripten_get_now() + milliseconds;
    while (emscripten_get_now() < until) { }
}

}  // namespace platform

extern "C" EMSCRIPTEN_KEEPALIVE void WebAudioPulled()
{
    if (platform::refill)
        platform::refill->round();
}
