#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Alarms.h"

namespace core {

// The alarm that the remaining time counts down to: the latest of the slots that are set.
struct TRemainingTarget {
    int slot = 0;
    std::int32_t seconds = 0;
};

// The set slot (neither 00:00 nor a time at or below 0) with the latest time, the lower slot on
// a tie; none when no slot is set.
std::optional<TRemainingTarget> remainingTarget(const TAlarmSchedule& alarms);

struct TRemainingText {
    std::string text;
    bool over = false;  // past the target: the text is the overtime
};

// What the counter shows at a count of shownSeconds under the remaining-time option: the time
// left until the target, "MM:SS" down to "00:00" at the target's second, then the time over it
// as "+MM:SS". The minutes take as many digits as they need: the countdown starts from the
// alarm's own time, which a hand-edited file can put past the hour. Where the count itself goes
// past the hour (hours), so do these texts: an hour or more is "H:MM:SS", as the count shows it.
TRemainingText remainingText(std::int64_t shownSeconds, std::int32_t targetSeconds,
                             std::string_view separator, bool hours = false);

}  // namespace core
