/*
 * Picks the slot with the latest time as the one to count down to, and writes the time left until
 * it, or the time since it with a plus sign.
 */
#include "core/Remaining.h"

#include <cstdio>

#include "core/Stopwatch.h"

namespace core {

std::optional<TRemainingTarget> remainingTarget(const TAlarmSchedule& alarms) {
    std::optional<TRemainingTarget> target;
    for (int i = 0; i < kSlots; ++i) {
        const std::int32_t s = alarmSeconds(alarms.Alarms[i]);
        if (alarms.AlarmTexts[i] == kOffText || s <= 0) continue;
        // The strict comparison keeps the lower slot when two have the same time.
        if (!target || s > target->seconds) target = TRemainingTarget{i, s};
    }
    return target;
}

TRemainingText remainingText(std::int64_t shownSeconds, std::int32_t targetSeconds,
                             std::string_view separator, bool hours) {
    // A target of 90 at a count of 95 leaves -5, shown as +00:05 with over set; at exactly 90 it
    // is 00:00 and not yet over.
    const std::int64_t left = std::int64_t{targetSeconds} - shownSeconds;
    const bool over = left < 0;
    const std::int64_t span = over ? -left : left;
    if (hours && span >= 3600) return {(over ? "+" : "") + hoursText(span, separator), over};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%02lld", over ? "+" : "", static_cast<long long>(span / 60));
    std::string text = buf;
    text += separator;
    std::snprintf(buf, sizeof buf, "%02lld", static_cast<long long>(span % 60));
    text += buf;
    return {std::move(text), over};
}

}  // namespace core
