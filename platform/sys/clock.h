#pragma once

#include <cstdint>

namespace platform {

// Monotonic milliseconds in 32 bits, wrapping like GetTickCount.
uint32_t GetTickCount();
void SleepMilliseconds(uint32_t ms);

struct LocalTime {
    int year, month, day, hour, minute, second;
};
LocalTime CurrentLocalTime();

}  // namespace platform
