#include "core/Alarms.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace core {

namespace {

std::int32_t clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::string alarmText(const TAlarm& alarm) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2d:%.2d", static_cast<int>(alarm.Min),
                  static_cast<int>(alarm.Sec));
    return buf;
}

// 1 min 30 s gives 120 + 60 = 180 ticks. Widening before the multiplication is what keeps a huge
// Min from overflowing.
std::int32_t alarmTicks(const TAlarm& alarm) {
    return clamp32(std::int64_t{alarm.Min} * 120 + std::int64_t{alarm.Sec} * 2);
}

std::int32_t alarmSeconds(const TAlarm& alarm) {
    return clamp32(std::int64_t{alarm.Min} * 60 + std::int64_t{alarm.Sec});
}

void TAlarmSchedule::updateTexts() {
    for (int i = 0; i < kSlots; ++i) AlarmTexts[i] = alarmText(Alarms[i]);
}

std::string TAlarmSchedule::markText(int slot) const {
    if (AlarmTexts[slot] == kOffText) return {};
    // Past the hour the marks read as the long count does.
    const std::int32_t seconds = alarmSeconds(Alarms[slot]);
    if (LongCount && seconds >= 3600) return hoursText(seconds, ":");
    return AlarmTexts[slot];
}

std::int32_t TAlarmSchedule::barMaximum() const {
    std::int32_t largest = std::numeric_limits<std::int32_t>::min();
    for (const TAlarm& a : Alarms) largest = std::max(largest, alarmTicks(a));
    return largest <= 0 ? 120 : largest;
}

std::int32_t TAlarmSchedule::scheduleSpan() const {
    std::int32_t largest = std::numeric_limits<std::int32_t>::min();
    for (const TAlarm& a : Alarms) largest = std::max(largest, alarmSeconds(a));
    return largest <= 0 ? 60 : largest;
}

void TAlarmSchedule::updateBar() {
    Bar.Maximum = barMaximum();
    // A position beyond a lower maximum would make the bar start over: it is full instead.
    Bar.Position = std::min(Bar.Position, Bar.Maximum);
}

std::optional<int> TAlarmSchedule::passedSlot(std::int64_t fromSeconds,
                                              std::int64_t toSeconds) const {
    constexpr std::int64_t kHour = 3600;
    std::optional<int> slot;
    std::int64_t latest = fromSeconds;
    for (int i = 0; i < kSlots; ++i) {
        const TAlarm& a = Alarms[i];
        // Only a time the counter can show is ever passed; 00:00 is no alarm.
        if (a.Min < 0 || a.Min > 59 || a.Sec < 0 || a.Sec > 59 || AlarmTexts[i] == kOffText)
            continue;
        const std::int64_t inHour = std::int64_t{a.Min} * 60 + a.Sec;
        // The slot's time has not come up yet before toSeconds. Leaving here also keeps the
        // remainder below from being taken of a negative number.
        if (toSeconds - 1 < inHour) continue;
        // The last count below toSeconds that shows this slot's time.
        const std::int64_t last = toSeconds - 1 - (toSeconds - 1 - inHour) % kHour;
        // With a slot at 05:00 (300) and counts 3898 to 3902, last is 3901 - 3601 % 3600 = 3900,
        // which is above 3898, so the slot was passed. As latest starts at fromSeconds, the strict
        // comparison shuts out that count itself and leaves a tie to the lower slot.
        if (last > latest) {
            latest = last;
            slot = i;
        }
    }
    return slot;
}

std::optional<int> TAlarmSchedule::passedSlotOnce(std::int64_t fromSeconds,
                                                  std::int64_t toSeconds) const {
    std::optional<int> slot;
    std::int64_t latest = fromSeconds;
    for (int i = 0; i < kSlots; ++i) {
        const std::int64_t t = alarmSeconds(Alarms[i]);
        // No hour arithmetic here: a slot at 300 is passed between 298 and 302 but not between
        // 3898 and 3902.
        if (!setSlot(i) || t >= toSeconds || t <= latest) continue;
        latest = t;
        slot = i;
    }
    return slot;
}

TickOutcome TAlarmSchedule::tick(DateTime elapsed, Color& barColor) {
    const std::int64_t seconds = shownSeconds(elapsed);
    if (LongCount) {
        // The search needs the previous count, so ShownSeconds may be overwritten only after it.
        // The new count itself is left to the shown lookup.
        const std::optional<int> passed = passedSlotOnce(ShownSeconds, seconds);
        ShownSeconds = seconds;
        return step(shownSlotAt(seconds), passed, barColor);
    }
    const std::optional<int> passed = passedSlot(ShownSeconds, seconds);
    ShownSeconds = seconds;
    return step(shownSlot(counterText(elapsed, ":")), passed, barColor);
}

// Without a time there is nothing to compare with the last count, so no passed slot is looked for
// and ShownSeconds stays as it is.
TickOutcome TAlarmSchedule::tick(const std::string& counterText, Color& barColor) {
    return step(shownSlot(counterText), std::nullopt, barColor);
}

TickOutcome TAlarmSchedule::step(std::optional<int> shown, std::optional<int> passed,
                                 Color& barColor) {
    TickOutcome out;
    Bar.Position = Bar.Position < Bar.Maximum ? Bar.Position + 1 : Bar.Maximum;

    // Two ticks normally show the same second. The first fires and clears the latch; the second
    // finds it cleared, fires nothing and sets it again. A passed slot does not depend on the
    // latch.
    if (AlarmArmed) out.fired = shown;
    // A slot that the count jumped over fires when none is shown now, which would be later.
    if (!out.fired && passed && !shown) out.fired = passed;
    if (out.fired) {
        AlarmArmed = false;
        Flashing = true;
        out.ring = Alarms[*out.fired].Chk;
        barColor = kSlotColors[*out.fired];
    } else {
        AlarmArmed = true;
    }

    // The firing tick already makes the first inversion. The number of inversions is even, so the
    // last one brings the normal look back. A slot that fires during a flash does not restart the
    // count.
    if (Flashing) {
        out.invert = true;
        if (++FlashCount == kFlashInversions) {
            Flashing = false;
            FlashCount = 0;
            out.flashEnds = true;
        }
    }
    return out;
}

std::optional<int> TAlarmSchedule::shownSlot(const std::string& counterText) const {
    for (int i = 0; i < kSlots; ++i)
        if (AlarmTexts[i] != kOffText && counterText == AlarmTexts[i]) return i;
    return std::nullopt;
}

// The text alone is not enough: a Sec of -5 gives "00:-05", which is not the off text, yet its
// time is below 0.
bool TAlarmSchedule::setSlot(int slot) const {
    return AlarmTexts[slot] != kOffText && alarmSeconds(Alarms[slot]) > 0;
}

std::optional<int> TAlarmSchedule::shownSlotAt(std::int64_t seconds) const {
    for (int i = 0; i < kSlots; ++i)
        if (setSlot(i) && alarmSeconds(Alarms[i]) == seconds) return i;
    return std::nullopt;
}

TNextMark nextMark(const TAlarmSchedule& alarms, std::int64_t elapsedMs) {
    TNextMark next;
    next.inHourMs = alarms.LongCount ? elapsedMs : elapsedMs % 3'600'000;
    const std::int64_t shownMs = next.inHourMs / 1000 * 1000;
    for (int slot = 0; slot < kSlots; ++slot) {
        const TAlarm& a = alarms.Alarms[static_cast<std::size_t>(slot)];
        const std::int64_t ms = (std::int64_t{a.Min} * 60 + a.Sec) * 1000;
        if (!a.Chk || ms <= 0) continue;
        next.lastMs = std::max(next.lastMs, ms);
        if (ms > shownMs && (next.slot < 0 || ms < next.ms)) {
            next.slot = slot;
            next.ms = ms;
        }
    }
    return next;
}

}  // namespace core
