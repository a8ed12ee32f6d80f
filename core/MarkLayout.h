#pragma once

#include <cstdint>

namespace core {

// The bar's width for a window's outer width: its right end stays 25 px inside the frame.
std::int32_t barWidth(std::int32_t outerWidth, std::int32_t barLeft);

// The left edge of a mark of width w centred under the point t/S along a bar at L of width W:
// (L - w/2) + W*t/S with real halving and division, rounded half to even. W*t is taken in 64
// bits and the result clamped to 32 bits, so a hand-edited file cannot overflow it. The span S
// must be above 0, as every schedule's is; without one the mark stands at the bar's left end,
// as for t == 0.
std::int32_t markLeft(std::int32_t L, std::int32_t W, std::int32_t w, std::int32_t t,
                      std::int32_t S);

}  // namespace core
