/*
 * Reads the boot-time clock, cuts it to whole milliseconds and gives it in days.
 */
#include "platform/Clock.h"

#include <time.h>

namespace platform {

core::DateTime BootClock::now() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    const long long ms = static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
    return static_cast<double>(ms) * core::kMillisecond;
}

}  // namespace platform
