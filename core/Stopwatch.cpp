/*
 * Turns a span in days into the counter's text and into whole seconds. Both paths round to the
 * millisecond and drop the sign first, so for ordinary counts the text and the seconds agree;
 * longCounterText needs that when it picks the form by the seconds.
 */
#include "core/Stopwatch.h"

#include <cmath>
#include <cstdio>

#include "core/Rounding.h"

namespace core {

namespace {

constexpr double kMsPerDay = 86'400'000.0;

std::string twoDigits(long long n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02lld", n);
    return buf;
}

}  // namespace

std::string counterText(DateTime v, std::string_view separator) {
    double ms = std::fabs(roundHalfEven(v * kMsPerDay));
    if (!std::isfinite(ms)) ms = 0.0;
    // fmod is exact, so no whole-day count is ever converted to an integer type.
    const auto d = static_cast<long long>(std::fmod(ms, kMsPerDay));
    // For 1 h 2 min 3.9 s, d is 3,723,900: 62 % 60 gives 2 minutes and 3,900 / 1,000 gives 3
    // seconds.
    const long long minutes = (d / 60'000) % 60;
    const long long seconds = (d % 60'000) / 1'000;
    std::string text = twoDigits(minutes);
    text += separator;
    text += twoDigits(seconds);
    return text;
}

std::string longCounterText(DateTime v, std::string_view separator) {
    const std::int64_t s = shownSeconds(v);
    if (s < 3600) return counterText(v, separator);
    return hoursText(s, separator);
}

std::string hoursText(std::int64_t seconds, std::string_view separator) {
    std::string text = std::to_string(seconds / 3600);
    text += separator;
    text += twoDigits(seconds / 60 % 60);
    text += separator;
    text += twoDigits(seconds % 60);
    return text;
}

std::int64_t shownSeconds(DateTime v) {
    const double ms = std::fabs(roundHalfEven(v * kMsPerDay));
    // Far beyond any count a run reaches (some 30,000 years), and within 64 bits.
    constexpr double kLimit = 1e15;
    // Tested before the cast, which is undefined for NaN, infinity or a value beyond 64 bits.
    if (!std::isfinite(ms) || ms >= kLimit * 1000) return static_cast<std::int64_t>(kLimit);
    return static_cast<std::int64_t>(ms / 1000);
}

std::string counterSeparator(std::string_view regional) {
    std::size_t codePoints = 0;
    for (unsigned char c : regional) {
        // UTF-8 continuation bytes (10xxxxxx) are skipped, so one multi-byte character counts
        // once.
        if ((c & 0xC0) != 0x80) ++codePoints;
    }
    if (codePoints > 1) return ":";
    return std::string(regional);
}

}  // namespace core
