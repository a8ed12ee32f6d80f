#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace core {

// A point in time or a span, in days (1.0 is 24 hours).
using DateTime = double;

constexpr DateTime kMillisecond = 1.0 / 86'400'000.0;

// 0x00BBGGRR, red in the low byte.
using Color = std::uint32_t;
constexpr Color clNavy = 0x800000;

// The "nn:ss" text of a span: rounded to the millisecond (ties to even), magnitude of a negative
// span, whole days and hours dropped, leftover milliseconds cut off.
std::string counterText(DateTime v, std::string_view separator);

// The counter's text when the count goes on past the hour: counterText's below an hour, then
// "H:MM:SS" with every hour of the count, days included.
std::string longCounterText(DateTime v, std::string_view separator);

// "H:MM:SS" for a number of seconds, every hour shown (no days), with the counter's separator.
std::string hoursText(std::int64_t seconds, std::string_view separator);

// The whole seconds that the counter text of a span stands for, hours and days included: the
// same rounding and magnitude as counterText.
std::int64_t shownSeconds(DateTime v);

// The separator that the counter uses for a regional setting: one character as it is, ":" for
// a longer setting, nothing for an empty one. Characters are counted as UTF-8 code points.
std::string counterSeparator(std::string_view regional);

// What the count needs to remember between events; whether it runs is the tick timer's business.
// A Reset also gives the bar its first colour again.
struct TStopwatch {
    DateTime StartTime = 0.0;
    DateTime Elapsed = 0.0;
    Color BarColor = clNavy;

    void start(DateTime now) { StartTime = now - Elapsed; }
    void tick(DateTime now) { Elapsed = now - StartTime; }
    void resetRunning(DateTime now) {
        StartTime = now;
        resetStopped();
    }
    void resetStopped() {
        Elapsed = 0.0;
        BarColor = clNavy;
    }
};

}  // namespace core
