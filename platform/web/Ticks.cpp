// The tick count in a page: the browser's monotonic clock.
#include "platform/Ticks.h"
#include "platform/web/PageServices.h"

namespace platform {

uint32_t GetTickCount()
{
    return PageTicks();
}

}  // namespace platform
