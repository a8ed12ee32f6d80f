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

std::optional<std::vector<std::int32_t>> readableLefts(const std::vector<std::int32_t>& wanted,
                                                       const std::vector<std::int32_t>& widths,
                                                       std::int32_t limit, std::int32_t gap) {
    struct Group {
        std::vector<std::size_t> members;  // left to right
        std::int64_t width = 0;
        std::int64_t left = 0;
    };
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < wanted.size() && i < widths.size(); ++i)
        if (widths[i] > 0) order.push_back(i);
    // By wanted centre, the lower slot first on a tie.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return 2 * std::int64_t{wanted[a]} + widths[a] < 2 * std::int64_t{wanted[b]} + widths[b];
    });

    const auto place = [&](Group& g) {
        // The average of where each member would put the group, rounded half away from zero.
        std::int64_t sum = 0, offset = 0;
        for (const std::size_t m : g.members) {
            sum += wanted[m] - offset;
            offset += widths[m] + gap;
        }
        const auto n = static_cast<std::int64_t>(g.members.size());
        g.left = (2 * sum + (sum >= 0 ? n : -n)) / (2 * n);
        g.left = std::clamp<std::int64_t>(g.left, 0, std::max<std::int64_t>(0, limit - g.width));
    };

    std::vector<Group> groups;
    for (const std::size_t i : order) {
        Group g{{i}, widths[i], wanted[i]};
        place(g);
        groups.push_back(std::move(g));
        while (groups.size() >= 2) {
            Group& before = groups[groups.size() - 2];
            const Group& last = groups.back();
            if (before.left + before.width + gap <= last.left) break;
            before.members.insert(before.members.end(), last.members.begin(), last.members.end());
            before.width += gap + last.width;
            groups.pop_back();
            place(groups.back());
        }
    }

    std::vector<std::int32_t> lefts(wanted);
    for (const Group& g : groups) {
        if (g.width > limit) return std::nullopt;
        std::int64_t x = g.left;
        for (const std::size_t m : g.members) {
            lefts[m] = static_cast<std::int32_t>(x);
            x += widths[m] + gap;
        }
    }
    return lefts;
}

}  // namespace core
