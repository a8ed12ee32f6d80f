// Prints the wall clock and the program's boot clock, both in milliseconds, as "REAL BOOT", at
// every interval for the given count: reliability_clock_probe [COUNT] [INTERVAL_MS]
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/Clock.h"

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 1;
    const int intervalMs = argc > 2 ? std::atoi(argv[2]) : 50;
    platform::BootClock boot;
    for (int i = 0; i < count; ++i) {
        if (i > 0) ::usleep(static_cast<useconds_t>(intervalMs) * 1000);
        timespec real{};
        clock_gettime(CLOCK_REALTIME, &real);
        std::printf("%lld %.0f\n",
                    static_cast<long long>(real.tv_sec) * 1000 + real.tv_nsec / 1'000'000,
                    boot.now() / core::kMillisecond);
        std::fflush(stdout);
    }
    return 0;
}
