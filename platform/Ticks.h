// The system tick count: milliseconds since start-up as a 32-bit counter that wraps.
#pragma once
#include <cstdint>

namespace platform {
uint32_t GetTickCount();
}
