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
    return AlarmTexts[slot] == kOffText ? std::string() : AlarmTexts[slot];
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

TickOutcome TAlarmSchedule::tick(const std::string& counterText, Color& barColor) {
    TickOutcome out;
    Bar.Position = Bar.Position < Bar.Maximum ? Bar.Position + 1 : Bar.Maximum;

    for (int i = 0; i < kSlots && AlarmArmed; ++i) {
        if (AlarmTexts[i] == kOffText || counterText != AlarmTexts[i]) continue;
        AlarmArmed = false;
        Flashing = true;
        out.fired = i;
        out.ring = Alarms[i].Chk;
        barColor = kSlotColors[i];
        break;
    }
    if (!out.fired) AlarmArmed = true;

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

}  // namespace core
