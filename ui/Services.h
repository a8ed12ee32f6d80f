#pragma once

#include <functional>
#include <string>

#include "core/Stopwatch.h"
#include "platform/Clock.h"
#include "platform/TickTimer.h"

namespace ui {

// The operating-system services the main window uses; tests hand in fakes.
struct TServices {
    platform::IClock* clock = nullptr;
    platform::ITickTimer* timer = nullptr;
    std::string exePath;
    std::function<std::string()> regionalTimeSeparator;
};

// The state that the window's handlers share, one per program.
struct TProgramState {
    core::TStopwatch stopwatch;
    std::string separator = ":";  // the counter's separator, from the regional settings
};

}  // namespace ui
