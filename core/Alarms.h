#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/Stopwatch.h"

namespace core {

struct TAlarm {
    std::int32_t Min = 0;
    std::int32_t Sec = 0;
    bool Chk = false;
};

constexpr int kSlots = 4;
constexpr char kOffText[] = "00:00";
constexpr int kFlashInversions = 10;

// clOlive, clLime, clYellow, clRed: the bar's colour when slot 0, 1, 2 or 3 fires.
constexpr std::array<Color, kSlots> kSlotColors = {0x008080, 0x00FF00, 0x00FFFF, 0x0000FF};

// "%.2d:%.2d": at least two digits each, all of them for 100 and more, ":" always.
std::string alarmText(const TAlarm& alarm);

// Slot time in ticks (two a second) and in seconds, computed in 64 bits and clamped to the
// 32-bit range so that a hand-edited file cannot overflow them.
std::int32_t alarmTicks(const TAlarm& alarm);
std::int32_t alarmSeconds(const TAlarm& alarm);

// The bar in ticks. Its position counts the ticks since start-up or the last Reset, up to its
// maximum, and then stays there: the bar fills and never starts over.
struct TBar {
    std::int32_t Position = 0;
    std::int32_t Maximum = 120;
};

// What one tick asks the window to do besides showing the bar.
struct TickOutcome {
    std::optional<int> fired;  // the slot that fired, at most one
    bool ring = false;         // play SoundFile
    bool invert = false;       // one inversion of the flash sequence
    bool flashEnds = false;    // ...after which the normal look returns
};

// The four alarm slots, the sound, the firing latch, the flash sequence and the bar.
struct TAlarmSchedule {
    std::array<TAlarm, kSlots> Alarms{};
    std::array<std::string, kSlots> AlarmTexts{kOffText, kOffText, kOffText, kOffText};
    std::string SoundFile = "chimes.wav";
    bool AlarmArmed = true;
    bool Flashing = false;
    int FlashCount = 0;
    TBar Bar;

    // Rebuilds the texts from Alarms; the latch and the flash sequence are left alone.
    void updateTexts();

    // The text a mark shows: the slot's text, or nothing for a slot that is off.
    std::string markText(int slot) const;

    // The largest slot time in ticks, or 120 when that is 0. A negative largest (a hand-edited
    // file) also gives 120, since the bar cannot go below its minimum of 0.
    std::int32_t barMaximum() const;

    // The largest slot time in seconds, or 60 when that is 0 or negative; places the marks.
    std::int32_t scheduleSpan() const;

    // Gives the bar the maximum of the slots as they are now; its position stays.
    void updateBar();

    // At Reset the bar starts again from empty; the latch and a flash under way go on.
    void resetBar() { Bar.Position = 0; }

    // The alarm steps of one tick, after the count has made its text with ":": the bar steps,
    // and a slot that fires gives barColor its colour.
    TickOutcome tick(const std::string& counterText, Color& barColor);
};

}  // namespace core
