/*
 * Places the bar and the marks below it in whole pixels, doing the arithmetic in wider types and
 * narrowing only at the end.
 */
#include "core/MarkLayout.h"

#include <algorithm>
#include <limits>

#include "core/Rounding.h"

namespace core {

namespace {

// The clamp has to come before the cast, as converting a double outside the 32-bit range is
// undefined.
std::int32_t clampRound(double x) {
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(roundHalfEven(x), lo, hi));
}

}  // namespace

std::int32_t barWidth(std::int32_t outerWidth, std::int32_t barLeft) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        std::int64_t{outerWidth} - barLeft - 25, 0, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t markLeft(std::int32_t L, std::int32_t W, std::int32_t w, std::int32_t t,
                      std::int32_t S) {
    if (S <= 0) return clampRound(L - w / 2.0);
    const auto product = static_cast<double>(
        std::clamp<std::int64_t>(std::int64_t{W} * t, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()));
    // L 10, W 200, w 35, t 90 and S 300 give -7.5 + 60 = 52.5, which rounds to the even 52.
    return clampRound((L - w / 2.0) + product / S);
}

}  // namespace core
