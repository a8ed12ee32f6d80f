// The stopwatch's tick timer on a real event loop: ticks are never early, a restart begins a
// fresh period, and nothing that expired before a stop or restart is delivered after it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/TickTimer.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kIntervalMs = 20;
constexpr milliseconds kInterval{kIntervalMs};

// Runs the event loop until `ticks` ticks have come, or for `limit` at the most; the times of
// the ticks that came.
std::vector<Clock::time_point> collect(platform::TickTimer& timer, int ticks,
                                       milliseconds limit = milliseconds(10'000)) {
    std::vector<Clock::time_point> times;
    QEventLoop loop;
    timer.setHandler([&] {
        times.push_back(Clock::now());
        if (static_cast<int>(times.size()) == ticks) loop.quit();
    });
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
    timer.setHandler({});
    return times;
}

TEST(TickTimer, TicksComeAtWholePeriodsFromTheStartAndNeverEarly) {
    platform::TickTimer timer(kIntervalMs);
    const Clock::time_point started = Clock::now();
    ASSERT_TRUE(timer.start());
    EXPECT_TRUE(timer.isActive());
    const std::vector<Clock::time_point> times = collect(timer, 10);
    ASSERT_EQ(times.size(), 10u) << "the timer stopped ticking";
    for (std::size_t n = 0; n < times.size(); ++n)
        EXPECT_GE(times[n] - started, kInterval * static_cast<int>(n + 1)) << "tick " << n + 1;
}

TEST(TickTimer, ARestartBeginsAFreshPeriodAndDropsWhatExpiredBeforeIt) {
    platform::TickTimer timer(kIntervalMs);
    ASSERT_TRUE(timer.start());
    ASSERT_EQ(collect(timer, 2).size(), 2u);
    // Several periods expire while the loop is busy; the restart must not deliver them.
    std::this_thread::sleep_for(kInterval * 3);
    const Clock::time_point restarted = Clock::now();
    ASSERT_TRUE(timer.start());
    const std::vector<Clock::time_point> times = collect(timer, 1);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_GE(times[0] - restarted, kInterval);
}

TEST(TickTimer, NoTickComesAfterAStopEvenForPeriodsThatHadExpired) {
    platform::TickTimer timer(kIntervalMs);
    ASSERT_TRUE(timer.start());
    ASSERT_EQ(collect(timer, 1).size(), 1u);
    // The next periods expire unseen, then the stopwatch is stopped before the loop runs.
    std::this_thread::sleep_for(kInterval * 3);
    timer.stop();
    EXPECT_FALSE(timer.isActive());
    EXPECT_TRUE(collect(timer, 1, kInterval * 10).empty());
    // And it starts again after a stop.
    ASSERT_TRUE(timer.start());
    EXPECT_EQ(collect(timer, 2).size(), 2u);
}

TEST(TickTimer, AStopFromItsOwnTickEndsTheTicks) {
    platform::TickTimer timer(kIntervalMs);
    int ticks = 0;
    QEventLoop loop;
    timer.setHandler([&] {
        ++ticks;
        timer.stop();
        // Long enough for several more ticks, had the stop not held.
        QTimer::singleShot(kInterval * 5, &loop, &QEventLoop::quit);
    });
    ASSERT_TRUE(timer.start());
    QTimer::singleShot(milliseconds(10'000), &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(timer.isActive());
}

}  // namespace
