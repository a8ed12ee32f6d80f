#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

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

// Where marks stand so that each reads whole: a mark keeps its wanted left edge unless it would
// overlap another or run past the edges 0 and limit. Marks that would overlap are set side by
// side, gap apart, as a group placed where its members want it on average (rounded to the
// pixel), and a group or mark past an edge is moved inside it; that can make it meet its
// neighbour, which then joins the group. Marks of width 0 or less are not laid out: they keep
// their wanted left. Nothing when the marks cannot all stand inside the edges side by side.
std::optional<std::vector<std::int32_t>> readableLefts(const std::vector<std::int32_t>& wanted,
                                                       const std::vector<std::int32_t>& widths,
                                                       std::int32_t limit, std::int32_t gap);

}  // namespace core
