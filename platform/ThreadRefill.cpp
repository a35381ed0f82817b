// The player's refill where the system has threads: its own polling thread.
#include "platform/Thread.h"

namespace platform {

Thread* StartRefill(void (*loop)(), void (*)())
{
    return StartTimeCriticalThread(loop);
}

}  // namespace platform
