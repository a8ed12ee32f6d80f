/*
 * Checks the wording of the time left to an alarm and the choice of the alarm it refers to. Tables
 * of cases feed a shown second, a target second and a separator to remainingText, and whole sets
 * of alarm slots to remainingTarget, then compare text, overtime flag, slot and seconds. The two
 * functions are tested apart, with no window, clock or settings file.
 */
#include <gtest/gtest.h>

#include "core/Remaining.h"

namespace {

using core::remainingTarget;
using core::remainingText;

// The flag turns on one second after the target: 600 of 600 is still "00:00" and not over. The
// last case needs 64-bit arithmetic: 1,000,000,000,000,000 less 2,147,483,647 is
// 999,997,852,516,353 s, which is 16,666,630,875,272 minutes and 33 seconds.
TEST(RemainingText, CountsDownToTheTargetThenShowsTheOvertime) {
    const struct {
        std::int64_t shown;
        std::int32_t target;
        const char* separator;
        const char* text;
        bool over;
    } cases[] = {
        {0, 600, ":", "10:00", false},
        {1, 600, ":", "09:59", false},
        {599, 600, ":", "00:01", false},
        {600, 600, ":", "00:00", false},  // the alarm's own second
        {601, 600, ":", "+00:01", true},
        {659, 600, ":", "+00:59", true},
        {660, 600, ":", "+01:00", true},
        {600 + 3600, 600, ":", "+60:00", true},  // overtime is never wrapped into the hour
        {0, 75 * 60, ":", "75:00", false},       // a hand-edited alarm past the hour
        {0, 100 * 60 + 5, ":", "100:05", false},
        {30, 60, ".", "00.30", false},
        {90, 60, ".", "+00.30", true},
        {5, 60, "", "0055", false},
        {0, 1, ":", "00:01", false},
        {2, 1, ":", "+00:01", true},
        {1'000'000'000'000'000, 2147483647, ":", "+16666630875272:33", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shown << " of " << c.target);
        const core::TRemainingText r = remainingText(c.shown, c.target, c.separator);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.over, c.over);
    }
}

// Where the count goes past the hour, the time left and the overtime do too, as "H:MM:SS".
TEST(RemainingText, UnderTheLongCountAnHourOrMoreReadsAsTheCountDoes) {
    const struct {
        std::int64_t shown;
        std::int32_t target;
        const char* separator;
        const char* text;
        bool over;
    } cases[] = {
        {0, 75 * 60, ":", "1:15:00", false},
        {15 * 60, 75 * 60, ":", "1:00:00", false},
        {15 * 60 + 1, 75 * 60, ":", "59:59", false},
        {75 * 60 + 3599, 75 * 60, ":", "+59:59", true},
        {75 * 60 + 3600, 75 * 60, ":", "+1:00:00", true},
        {0, 10 * 3600, ".", "10.00.00", false},
        {10 * 3600 + 36 * 3600 + 61, 10 * 3600, ".", "+36.01.01", true},  // no days
        {30, 60, ":", "00:30", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shown << " of " << c.target);
        // The fourth argument asks for hours. Without it the same 75 * 60 reads "75:00", as in the
        // table above; with it, "1:15:00".
        const core::TRemainingText r = remainingText(c.shown, c.target, c.separator, true);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.over, c.over);
    }
}

// A slot counts by Min * 60 + Sec, so {0, 180} ties with {3, 0}. The third field plays no part:
// slots with false there are chosen too.
TEST(RemainingTarget, IsTheLatestSetSlot) {
    const struct {
        const char* name;
        std::array<core::TAlarm, core::kSlots> alarms;
        std::optional<int> slot;
        std::int32_t seconds;
    } cases[] = {
        {"none set", {}, std::nullopt, 0},
        {"one", {{{0, 0, false}, {0, 0, false}, {5, 0, true}, {0, 0, false}}}, 2, 300},
        {"latest is not the last slot",
         {{{1, 0, false}, {20, 0, false}, {15, 0, false}, {10, 0, false}}},
         1,
         1200},
        {"a tie takes the lower slot",
         {{{0, 0, false}, {3, 0, false}, {0, 180, false}, {0, 0, false}}},
         1,
         180},
        {"negative and zero slots are not set",
         {{{-5, 0, false}, {0, -1, false}, {0, 30, false}, {0, 0, false}}},
         2,
         30},
        {"past the hour", {{{75, 0, false}, {0, 0, false}, {0, 0, false}, {0, 0, false}}}, 0, 4500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core::TAlarmSchedule a;
        a.Alarms = c.alarms;
        a.updateTexts();
        const std::optional<core::TRemainingTarget> t = remainingTarget(a);
        // An assertion, so that *c.slot below is read only when the case has a slot.
        ASSERT_EQ(t.has_value(), c.slot.has_value());
        if (!t) continue;
        EXPECT_EQ(t->slot, *c.slot);
        EXPECT_EQ(t->seconds, c.seconds);
    }
}

}  // namespace
