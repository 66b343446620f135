/*
 * Wraps the system's monotonic clock, sleep and local calendar time.
 */
#include "platform/sys/clock.h"

#include <cerrno>
#include <ctime>

namespace platform {

uint32_t GetTickCount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms =
        static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    // Keeps the low 32 bits, so the count wraps after about 49.7 days; unsigned differences stay
    // right across one wrap.
    return static_cast<uint32_t>(ms);
}

void SleepMilliseconds(uint32_t ms) {
    // 1500 ms becomes 1 s and 500000000 ns, as tv_nsec must stay below one billion.
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // A signal cuts nanosleep short; sleep out the rest.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

LocalTime CurrentLocalTime() {
    time_t now = time(nullptr);
    tm parts{};
    localtime_r(&now, &parts);
    // tm counts years from 1900 and months from 0.
    return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                     parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

}  // namespace platform
