#pragma once

#include "core/Stopwatch.h"
#include "platform/Clock.h"

// A clock that moves only when the test says so.
class FakeClock : public platform::IClock {
public:
    core::DateTime now() override { return now_; }
    void setSeconds(double s) { now_ = s / 86'400.0; }
    void advanceMs(double ms) { now_ += ms * core::kMillisecond; }

private:
    core::DateTime now_ = 45'000.25;  // an arbitrary day, to show only differences matter
};
