// The tick count on Win32: milliseconds since the system started, wrapping at 2^32.
#include "platform/Ticks.h"

#include <windows.h>

namespace platform {

uint32_t GetTickCount()
{
    return ::GetTickCount();
}

}  // namespace platform
