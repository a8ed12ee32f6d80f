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
    // The count, in whole seconds, that the last tick showed.
    std::int64_t ShownSeconds = 0;
    // The count goes on past the hour: a slot fires once, at its whole time, instead of at its
    // minutes and seconds in every hour.
    bool LongCount = false;
    // How many times each slot's ring plays SoundFile.
    std::array<int, kSlots> Bells{1, 1, 1, 1};

    // Rebuilds the texts from Alarms; the latch and the flash sequence are left alone.
    void updateTexts();

    // The text a mark shows: the slot's text, or nothing for a slot that is off; under LongCount
    // a time of an hour or more as "H:MM:SS", as the counter shows it.
    std::string markText(int slot) const;

    // The largest slot time in ticks, or 120 when that is 0. A negative largest (a hand-edited
    // file) also gives 120, since the bar cannot go below its minimum of 0.
    std::int32_t barMaximum() const;

    // The largest slot time in seconds, or 60 when that is 0 or negative; places the marks.
    std::int32_t scheduleSpan() const;

    // Gives the bar the maximum of the slots as they are now; its position stays.
    void updateBar();

    // At Reset the bar starts again from empty and the count from 0; the latch and a flash
    // under way go on.
    void resetBar() {
        Bar.Position = 0;
        ShownSeconds = 0;
    }

    // The alarm steps of one tick for the count elapsed: the bar steps, and a slot that fires
    // gives barColor its colour. A slot fires when the count's text with ":" is the slot's text,
    // as below. A tick that comes a second or more late (a stopped process, a busy machine, a
    // suspend) can jump over a slot's time, which no tick then shows: such a slot fires at this
    // tick instead, unless the count shows a slot's time now; of several, the one passed last.
    TickOutcome tick(DateTime elapsed, Color& barColor);

    // The alarm steps of one tick that shows counterText: the first slot of that text fires
    // unless the last tick fired (the latch), and only its own text is compared.
    TickOutcome tick(const std::string& counterText, Color& barColor);

    // The slot whose time in the hour (a shown MM:SS) lies strictly between the two counts, the
    // one passed last, the lower slot on a tie; none when no slot's time was passed.
    std::optional<int> passedSlot(std::int64_t fromSeconds, std::int64_t toSeconds) const;

    // Under LongCount: the set slot whose whole time lies strictly between the two counts, the
    // one passed last, the lower slot on a tie.
    std::optional<int> passedSlotOnce(std::int64_t fromSeconds, std::int64_t toSeconds) const;

private:
    // shown is the first slot whose time the count shows now.
    TickOutcome step(std::optional<int> shown, std::optional<int> passed, Color& barColor);
    std::optional<int> shownSlot(const std::string& counterText) const;
    std::optional<int> shownSlotAt(std::int64_t seconds) const;
    bool setSlot(int slot) const;
};

// The mark the count comes to next and the last set one, as the displays tell them: without
// LongCount the marks come round again every hour, so both are within the hour of the count.
struct TNextMark {
    int slot = -1;              // the next set slot after the second shown, -1 for none
    std::int64_t ms = 0;        // its time within the hour
    std::int64_t lastMs = 0;    // the latest set mark's time, 0 for none
    std::int64_t inHourMs = 0;  // the count as the marks are measured against
};
TNextMark nextMark(const TAlarmSchedule& alarms, std::int64_t elapsedMs);

}  // namespace core
