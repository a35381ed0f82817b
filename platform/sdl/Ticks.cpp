// The tick count on the standard library's steady clock.
#include "platform/Ticks.h"
#include <chrono>

namespace platform {

uint32_t GetTickCount()
{
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<uint32_t>(ms);  // wraps like the system counter
}

}  // namespace platform
