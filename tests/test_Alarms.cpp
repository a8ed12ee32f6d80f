#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

#include "core/Alarms.h"
#include "core/MarkLayout.h"

namespace {

// Fills the slots from 0 upwards and leaves the others at their defaults, whose marks are empty.
// The list must not be longer than Alarms, as the index is not checked. Only the texts are brought
// up to date here; a test that looks at the bar's maximum calls updateBar() itself or sets Bar.
core::TAlarmSchedule schedule(std::initializer_list<core::TAlarm> alarms) {
    core::TAlarmSchedule s;
    int i = 0;
    for (const auto& a : alarms) s.Alarms[i++] = a;
    s.updateTexts();
    return s;
}

TEST(AlarmSchedule, TextsMaximumAndSpan) {
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    struct Case {
        const char* name;
        core::TAlarmSchedule s;
        std::array<const char*, 4> marks;
        std::int32_t barMax, span;
    };
    const Case cases[] = {
        {"no alarms", schedule({}), {"", "", "", ""}, 120, 60},
        {"the usual set",
         schedule({{5, 0}, {8, 0}, {10, 0}, {0, 0}}),
         {"05:00", "08:00", "10:00", ""},
         1200,
         600},
        {"values above 59 still count",
         schedule({{75, 0}, {5, 75}}),
         {"75:00", "05:75", "", ""},
         9000,
         4500},
        {"all digits for 100 and more",
         schedule({{100, 5}, {0, 1234}}),
         {"100:05", "00:1234", "", ""},
         12010,
         6005},
        {"negative largest falls back",
         schedule({{-1, 0}, {0, -30}, {-2, 0}, {-5, -5}}),
         {"-01:00", "00:-30", "-02:00", "-05:-05"},
         120,
         60},
        {"overflow is clamped",
         schedule({{kMax, kMax}}),
         {"2147483647:2147483647", "", "", ""},
         kMax,
         kMax},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(c.s.markText(i), c.marks[i]);
        EXPECT_EQ(c.s.barMaximum(), c.barMax);
        EXPECT_EQ(c.s.scheduleSpan(), c.span);
    }

    // Under the long count, marks of an hour or more read as the counter does past the hour;
    // the texts the alarms compare against stay as they are.
    core::TAlarmSchedule exam = schedule({{80, 0}, {90, 0}, {59, 59}, {60, 0}});
    exam.LongCount = true;
    const char* const longMarks[] = {"1:20:00", "1:30:00", "59:59", "1:00:00"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(exam.markText(i), longMarks[i]);
    EXPECT_EQ(exam.AlarmTexts[0], "80:00");
    exam.LongCount = false;
    EXPECT_EQ(exam.markText(0), "80:00");
}

// The slot's seconds do not fit in 32 bits, but its mark keeps the digits as entered, so the text
// "00:00" cannot match it. Since nothing fires, the caller's colour must stay navy.
TEST(AlarmSchedule, ClampedSlotNeverFires) {
    auto s = schedule({{std::numeric_limits<std::int32_t>::max(), 0}});
    core::Color color = core::clNavy;
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(s.tick("00:00", color).fired);
    EXPECT_EQ(color, core::clNavy);
}

// Runs a sequence of counter texts through the tick steps; the result lists the slot that fired
// on each tick, or -1.
std::vector<int> firings(core::TAlarmSchedule& s, std::initializer_list<const char*> texts) {
    std::vector<int> out;
    core::Color color = core::clNavy;
    for (const char* t : texts) {
        const auto o = s.tick(t, color);
        // The test is whether the optional holds a value, so a firing of slot 0 is not taken for
        // none; -1 can stand for none because slots count from 0.
        out.push_back(o.fired ? *o.fired : -1);
    }
    return out;
}

// A firing blocks a text match on the very next tick only. A time shown for two ticks therefore
// fires once, while a third tick with the same text fires again. The block covers the other slots
// too: after 00:02 fires, the first 00:03 is lost and the second one fires slot 1.
TEST(AlarmSchedule, FiringLatch) {
    struct Case {
        const char* name;
        core::TAlarmSchedule s;
        std::initializer_list<const char*> texts;
        std::vector<int> fired;
    };
    const Case cases[] = {
        {"shown on two ticks fires once",
         schedule({{0, 2}}),
         {"00:01", "00:02", "00:02", "00:03"},
         {-1, 0, -1, -1}},
        {"shown on three ticks fires first and third",
         schedule({{0, 2}}),
         {"00:02", "00:02", "00:02"},
         {0, -1, 0}},
        {"equal times fire the lower slot", schedule({{0, 0}, {0, 2}, {0, 2}}), {"00:02"}, {1}},
        {"right after a firing nothing fires",
         schedule({{0, 2}, {0, 3}}),
         {"00:02", "00:03", "00:03"},
         {0, -1, 1}},
        {"00:00 never fires", schedule({}), {"00:00", "00:00"}, {-1, -1}},
        {"a text no count shows", schedule({{75, 0}}), {"75:00"}, {0}},
    };
    // Taken by copy because ticking changes the schedule and the table is const.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(firings(c.s, c.texts), c.fired);
    }
}

TEST(AlarmSchedule, FlashSequenceOfTenInversions) {
    auto s = schedule({{0, 1}, {0, 2}});
    std::vector<int> inverts;
    int ends = 0;
    // Twelve ticks, two more than the flash lasts, so the last two show that it has stopped. Slot
    // 0 fires on the first tick and slot 1 on the third.
    const char* texts[] = {"00:01", "00:01", "00:02", "00:02", "00:03", "00:03",
                           "00:04", "00:04", "00:05", "00:05", "00:06", "00:06"};
    core::Color color = core::clNavy;
    core::Color expected = core::clNavy;
    for (const char* t : texts) {
        const auto o = s.tick(t, color);
        inverts.push_back(o.invert);
        ends += o.flashEnds;
        // A firing colours the bar; the colour stays until the next.
        if (o.fired) expected = core::kSlotColors[*o.fired];
        EXPECT_EQ(color, expected) << t;
    }
    EXPECT_EQ(color, core::kSlotColors[1]);
    // Slot 1 fires inside the sequence and neither restarts nor lengthens it.
    EXPECT_EQ(inverts, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(s.Flashing);
    EXPECT_EQ(s.FlashCount, 0);
}

// A tick moves the position up by one and stops at the maximum: 119 of 120 becomes 120 and stays
// there. A position already beyond it, such as 500, is brought down to 120. The tick leaves the
// maximum as it was.
TEST(AlarmSchedule, BarStepsThenFills) {
    const struct {
        std::int32_t position, maximum, after;
    } cases[] = {{0, 120, 1}, {119, 120, 120}, {120, 120, 120}, {500, 120, 120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        auto s = schedule({});
        s.Bar = {c.position, c.maximum};
        core::Color color = core::clNavy;
        s.tick("00:00", color);
        EXPECT_EQ(s.Bar.Position, c.after);
        EXPECT_EQ(s.Bar.Maximum, c.maximum);
    }
}

// The bar counts ticks: new slots change only its maximum, and only a Reset empties it.
TEST(AlarmSchedule, BarKeepsItsPositionThroughNewSlotsAndFillsBeyondALowerMaximum) {
    auto s = schedule({{1, 0}});  // 120 ticks
    s.updateBar();
    EXPECT_EQ(s.Bar.Maximum, 120);
    core::Color color = core::clNavy;
    for (int i = 0; i < 100; ++i) s.tick("00:00", color);
    EXPECT_EQ(s.Bar.Position, 100);
    // The steps build on one another, so their order matters. Lowering the maximum to 60 cuts the
    // position from 100 to 60, and the lost 40 do not come back when the maximum rises to 240.
    const struct {
        const char* name;
        core::TAlarm latest;
        std::int32_t maximum, position;
    } steps[] = {
        {"a later alarm keeps the position", {5, 0}, 600, 100},
        {"an earlier one still above it keeps it", {0, 55}, 110, 100},
        {"one below it shows the bar full", {0, 30}, 60, 60},
        {"and a later one again keeps that", {2, 0}, 240, 60},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        s.Alarms[0] = step.latest;
        s.updateTexts();
        s.updateBar();
        EXPECT_EQ(s.Bar.Maximum, step.maximum);
        EXPECT_EQ(s.Bar.Position, step.position);
    }
    // Empties the position but keeps the maximum of the current slots.
    s.resetBar();
    EXPECT_EQ(s.Bar.Position, 0);
    EXPECT_EQ(s.Bar.Maximum, 240);
}

TEST(MarkLayout, PlacesEachMarkUnderItsTime) {
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    struct Case {
        const char* name;
        std::int32_t L, W, w, t, S, left;
    };
    // The results follow L + W * t / S - w / 2, with halves rounded to the even neighbour: 105 -
    // 14.5 = 90.5 gives 90, but 168 - 14.5 = 153.5 gives 154. When S is zero or negative the
    // middle term drops out, whatever t is, so 40 - 15 gives 25.
    const Case cases[] = {
        {"05:00 of 10:00, 29 wide: 90.5 rounds to 90", 0, 210, 29, 300, 600, 90},
        {"08:00 of 10:00, 29 wide: 153.5 rounds to 154", 0, 210, 29, 480, 600, 154},
        {"10:00 of 10:00, 29 wide", 0, 210, 29, 600, 600, 196},
        {"empty mark at the left end: -14.5 rounds to -14", 0, 210, 29, 0, 600, -14},
        {"30 wide", 0, 210, 30, 300, 600, 90},
        {"30 wide at 08:00", 0, 210, 30, 480, 600, 153},
        {"30 wide at 10:00", 0, 210, 30, 600, 600, 195},
        {"33 wide", 0, 210, 33, 300, 600, 88},
        {"33 wide at 08:00", 0, 210, 33, 480, 600, 152},
        {"33 wide at 10:00", 0, 210, 33, 600, 600, 194},
        {"all off: span 60, empty marks at the left end", 0, 210, 0, 0, 60, 0},
        {"single slot sits on the right end", 0, 210, 29, 180, 180, 196},
        {"narrowest window", 0, 35, 29, 300, 600, 3},
        {"overflowing product is clamped", 0, kMax, 0, kMax, 1, kMax},
        {"negative time left of the bar", 0, 210, 29, -60, 600, -36},
        {"no span: at the left end as for 00:00", 0, 210, 29, 0, 0, -14},
        {"no span, whatever the time", 0, 210, 29, 300, 0, -14},
        {"no span, at the bar's left", 40, 210, 30, -60, 0, 25},
        {"a negative span is none", 0, 210, 29, 300, -600, -14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::markLeft(c.L, c.W, c.w, c.t, c.S), c.left);
    }
    // With 0 as the second argument the width is the first less 25, and not below 0.
    EXPECT_EQ(core::barWidth(235, 0), 210);
    EXPECT_EQ(core::barWidth(60, 0), 35);
    EXPECT_EQ(core::barWidth(10, 0), 0);
}

// Marks that would print over each other or past the strip's edge move apart; the others stand
// exactly where they are wanted.
TEST(MarkLayout, MarksThatWouldOverlapStandSideBySideAndTheOthersStay) {
    using Lefts = std::vector<std::int32_t>;
    struct Case {
        const char* name;
        Lefts wanted, widths;
        std::int32_t limit;
        std::optional<Lefts> lefts;
    };
    const Case cases[] = {
        {"apart: each where it is wanted", {20, 90, 160}, {30, 30, 30}, 233, Lefts{20, 90, 160}},
        {"touching with no gap: apart by the gap", {100, 130}, {30, 30}, 233, Lefts{99, 132}},
        {"12/15/20 of 20 on a 210 bar", {111, 142, 195}, {30, 30, 30}, 233, Lefts{110, 143, 195}},
        {"80/90 of 90: the pair centred where both want it",
         {172, 195},
         {30, 30},
         233,
         Lefts{167, 200}},
        {"past the right edge: moved inside", {220}, {30}, 233, Lefts{203}},
        {"past the left edge: moved inside", {-14}, {30}, 233, Lefts{0}},
        {"moved in from the edge onto a neighbour: both move",
         {170, 200},
         {30, 30},
         225,
         Lefts{162, 195}},
        {"three in a row cascade", {100, 110, 120}, {30, 30, 30}, 300, Lefts{77, 110, 143}},
        {"order by place, not by slot", {150, 100}, {30, 30}, 300, Lefts{150, 100}},
        {"order by place, overlapping", {110, 100}, {30, 30}, 300, Lefts{122, 89}},
        {"empty marks stay and take no room",
         {-15, 100, 101},
         {0, 30, 0},
         233,
         Lefts{-15, 100, 101}},
        {"exactly filling the strip", {0, 0}, {29, 30}, 62, Lefts{0, 32}},
        {"one pixel too many: none", {0, 0}, {30, 30}, 62, std::nullopt},
        {"a single mark wider than the strip: none", {0}, {70}, 58, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::readableLefts(c.wanted, c.widths, c.limit, 3), c.lefts);
    }
}

// Counts in seconds, one tick each, through the tick that takes the elapsed time; the result
// lists the slot that fired on each tick, or -1.
std::vector<int> firingsAt(core::TAlarmSchedule& s, std::initializer_list<double> seconds) {
    std::vector<int> out;
    core::Color color = core::clNavy;
    for (double t : seconds) {
        // The tick takes a fraction of a day, hence the division by the 86,400 seconds in one.
        const auto o = s.tick(t / 86'400.0, color);
        out.push_back(o.fired ? *o.fired : -1);
    }
    return out;
}

TEST(AlarmSchedule, ATickThatJumpsOverASlotsTimeFiresIt) {
    struct Case {
        const char* name;
        core::TAlarmSchedule s;
        std::initializer_list<double> seconds;
        std::vector<int> fired;
        // Needed when a case starts late. From 0, a first tick at 3603 would itself pass 00:05 and
        // fire; from 3602 it passes nothing, and the jump from 3603 to 3609 then crosses 3605,
        // which shows as 00:05 again.
        std::int64_t shownBefore = 0;  // the count the tick before the first showed
    };
    // A slot matching the time shown now goes before those jumped over, and among the latter the
    // latest wins, then the lowest slot. The block after a firing holds back a match but not a
    // passed time: with 2 fired, a jump to 6 fires slot 4 if nothing is set at 6. If something is,
    // that tick stays silent, 4 is dropped, and 6 fires on the next tick.
    const Case cases[] = {
        {"ticks on time fire as the text says",
         schedule({{0, 2}}),
         {1.0, 1.5, 2.0, 2.5, 3.0},
         {-1, -1, 0, -1, -1}},
        {"a jump over the time fires at the next tick, once",
         schedule({{0, 5}}),
         {3.0, 3.5, 7.2, 7.7, 8.2},
         {-1, -1, 0, -1, -1}},
        {"a jump onto the time fires as on time", schedule({{0, 5}}), {3.0, 5.4, 5.9}, {-1, 0, -1}},
        {"over two times the later fires", schedule({{0, 6}, {0, 5}}), {3.0, 9.0}, {-1, 0}},
        {"over two equal times the lower slot",
         schedule({{0, 0}, {0, 5}, {0, 5}}),
         {3.0, 9.0},
         {-1, 1}},
        {"a time shown now wins over one passed", schedule({{0, 5}, {0, 9}}), {3.0, 9.2}, {-1, 1}},
        {"in a later hour", schedule({{0, 5}}), {3603.0, 3609.0}, {-1, 0}, 3602},
        {"the first tick after the start jumps from 0", schedule({{0, 5}}), {9.0}, {0}},
        {"over more than an hour, once", schedule({{0, 5}}), {3.0, 7300.0, 7300.5}, {-1, 0, -1}},
        {"a time no count shows is never passed",
         schedule({{75, 0}, {0, 70}}),
         {3.0, 9000.0},
         {-1, -1}},
        {"right after a firing a passed time still fires",
         schedule({{0, 2}, {0, 4}}),
         {2.0, 6.0},
         {0, 1}},
        {"after a firing, a latched time shown now stands for the later one",
         schedule({{0, 2}, {0, 4}, {0, 6}}),
         {2.0, 6.0, 6.5},
         {0, -1, 2}},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        c.s.ShownSeconds = c.shownBefore;
        EXPECT_EQ(firingsAt(c.s, c.seconds), c.fired);
    }
}

TEST(AlarmSchedule, AJumpFiresWithTheSlotsColourRingAndAFlashOfTen) {
    auto s = schedule({{0, 5, true}, {0, 6, false}});
    core::Color color = core::clNavy;
    s.tick(3.0 / 86'400, color);
    const auto o = s.tick(5.5 / 86'400, color);  // shows 00:05: on time
    EXPECT_EQ(o.fired, 0);
    EXPECT_TRUE(o.ring);
    const auto jump = s.tick(8.0 / 86'400, color);  // over 00:06
    EXPECT_EQ(jump.fired, 1);
    EXPECT_FALSE(jump.ring);
    EXPECT_EQ(color, core::kSlotColors[1]);

    // A new schedule, because the first one is already flashing and a firing inside a flash does
    // not restart it.
    auto fresh = schedule({{0, 5, true}});
    fresh.tick(1.0 / 86'400, color);
    int inversions = 0;
    // From 9.0 to 19.5 in half seconds makes 22 ticks, enough for the flash to run out. The first
    // tick jumps over 00:05 and starts it.
    for (double t = 9.0; t < 20; t += 0.5) inversions += fresh.tick(t / 86'400, color).invert;
    EXPECT_EQ(inversions, core::kFlashInversions);
}

TEST(AlarmSchedule, AfterAResetNothingCountsAsPassed) {
    auto s = schedule({{0, 5}});
    core::Color color = core::clNavy;
    s.tick(4.0 / 86'400, color);
    // Besides the bar this returns the last shown second to 0. The next tick then measures its
    // jump from there and not from the 4 of the earlier count.
    s.resetBar();
    EXPECT_EQ(s.ShownSeconds, 0);
    EXPECT_FALSE(s.tick(0.5 / 86'400, color).fired);
    EXPECT_FALSE(s.tick(4.5 / 86'400, color).fired) << "00:01 to 00:04 passed no slot";
}

TEST(ShownSeconds, FollowsTheCounterText) {
    // Includes values a fraction of a millisecond from a whole second, where the number and the
    // text would differ if they rounded differently.
    for (const double seconds : {0.0, 0.4996, 0.9994, 0.9996, 59.9996, 3599.5, 3600.0, 90061.2}) {
        SCOPED_TRACE(seconds);
        const core::DateTime v = seconds / 86'400;
        const std::int64_t s = core::shownSeconds(v);
        // The text wraps at the hour while the number does not: 90061 seconds are 1501 minutes and
        // 1 second, shown as 01:01.
        char text[16];
        std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(s / 60 % 60),
                      static_cast<long long>(s % 60));
        EXPECT_EQ(core::counterText(v, ":"), text);
        EXPECT_EQ(core::shownSeconds(-v), s);
    }
    // Converting such values straight to an integer is undefined in C++, so the function must
    // catch them first. NaN gives the same count as a huge value.
    EXPECT_GT(core::shownSeconds(1e300), 0);
    EXPECT_EQ(core::shownSeconds(std::nan("")), core::shownSeconds(1e300));
}

TEST(AlarmSchedule, TheLongCountFiresEachSlotOnceAtItsWholeTime) {
    // Two hours and a half of ticks on time: the slots' firings as (second, slot).
    auto firings = [](core::TAlarmSchedule s, bool longCount) {
        s.LongCount = longCount;
        core::Color color = core::clNavy;
        std::vector<std::pair<int, int>> out;
        for (int tick = 1; tick <= 2 * 9000; ++tick) {
            const auto o = s.tick(tick * 0.5 / 86'400, color);
            // Whole seconds fall on even ticks, so halving the tick number gives the second
            // exactly.
            if (o.fired) out.emplace_back(tick / 2, *o.fired);
        }
        return out;
    };
    using F = std::vector<std::pair<int, int>>;
    const auto mixed = schedule({{5, 0}, {75, 0}, {0, 70}, {120, 30}});
    // The hourly count repeats every 3600 seconds, so 05:00 fires at 300, 3900 and 7500. The slots
    // 75:00, 00:70 and 120:30 never match in it; the long count reaches them at 4500, 70 and 7230.
    EXPECT_EQ(firings(mixed, false), (F{{300, 0}, {3900, 0}, {7500, 0}}))
        << "a slot past the hour never shows in the hour";
    EXPECT_EQ(firings(mixed, true), (F{{70, 2}, {300, 0}, {4500, 1}, {7230, 3}}));
    const auto ring = schedule({{59, 59}});
    EXPECT_EQ(firings(ring, false), (F{{3599, 0}, {7199, 0}}));
    EXPECT_EQ(firings(ring, true), (F{{3599, 0}}));
}

TEST(AlarmSchedule, UnderTheLongCountAJumpOverASlotsTimeFiresItOnce) {
    struct Case {
        const char* name;
        core::TAlarmSchedule s;
        std::initializer_list<double> seconds;
        std::vector<int> fired;
    };
    // The jump rules are the same as in the hourly count, but times are compared as whole seconds:
    // 3609 is far past 5, so a slot at 00:05 does not come round again. Slots at or below zero
    // stay silent even when a jump starts near 0.
    const Case cases[] = {
        {"over a time past the hour", schedule({{75, 0}}), {4490.0, 4510.0, 4510.5}, {-1, 0, -1}},
        {"over two times the later", schedule({{61, 0}, {62, 0}}), {3000.0, 4000.0}, {-1, 1}},
        {"a time shown now wins", schedule({{61, 0}, {62, 0}}), {3000.0, 3720.2}, {-1, 1}},
        {"not again an hour later", schedule({{0, 5}}), {3.0, 9.0, 3609.0}, {-1, 0, -1}},
        {"zero and negative times are no alarms",
         schedule({{0, 0}, {-1, 0}, {0, -30}}),
         {1.0, 9000.0},
         {-1, -1}},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        c.s.LongCount = true;
        EXPECT_EQ(firingsAt(c.s, c.seconds), c.fired);
    }
}

TEST(NextMark, TheNextSetMarkAfterTheSecondShownAndTheLast) {
    core::TAlarmSchedule s;
    s.Alarms = {{{10, 0, true}, {5, 0, true}, {20, 0, false}, {15, 30, true}}};
    const struct {
        const char* name;
        bool longCount;
        std::int64_t elapsedMs;
        int slot;
        std::int64_t lastMs;
        std::int64_t inHourMs;
    } cases[] = {
        {"before any", false, 0, 1, 930'000, 0},
        {"the earliest first, whatever its slot", false, 299'999, 1, 930'000, 299'999},
        {"a mark whose second is shown is passed", false, 300'400, 0, 930'000, 300'400},
        {"an unset slot is skipped", false, 600'000, 3, 930'000, 600'000},
        {"past the last", false, 930'000, -1, 930'000, 930'000},
        {"the hour comes round", false, 3'600'000 + 1000, 1, 930'000, 1000},
        {"a long count does not come round", true, 3'600'000 + 1000, -1, 930'000, 3'601'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.LongCount = c.longCount;
        const core::TNextMark m = core::nextMark(s, c.elapsedMs);
        EXPECT_EQ(m.slot, c.slot);
        EXPECT_EQ(m.lastMs, c.lastMs);
        EXPECT_EQ(m.inHourMs, c.inHourMs);
    }
    EXPECT_EQ(core::nextMark(core::TAlarmSchedule{}, 1000).slot, -1);
    EXPECT_EQ(core::nextMark(core::TAlarmSchedule{}, 1000).lastMs, 0);
}

}  // namespace
