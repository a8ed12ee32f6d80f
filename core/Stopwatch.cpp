#include "core/Stopwatch.h"

#include <cmath>
#include <cstdio>

namespace core {

namespace {

constexpr double kMsPerDay = 86'400'000.0;

// Round half to even regardless of the caller's floating-point rounding mode.
double roundHalfEven(double x) {
    const double floor = std::floor(x);
    const double diff = x - floor;
    if (diff > 0.5) return floor + 1.0;
    if (diff < 0.5) return floor;
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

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
    const long long minutes = (d / 60'000) % 60;
    const long long seconds = (d % 60'000) / 1'000;
    std::string text = twoDigits(minutes);
    text += separator;
    text += twoDigits(seconds);
    return text;
}

std::string counterSeparator(std::string_view regional) {
    std::size_t codePoints = 0;
    for (unsigned char c : regional) {
        if ((c & 0xC0) != 0x80) ++codePoints;
    }
    if (codePoints > 1) return ":";
    return std::string(regional);
}

}  // namespace core
