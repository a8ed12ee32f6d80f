/*
 * Checks how a span of time becomes counter text and how the stopwatch adds up the spans it
 * measures. Times are fractions of a day, so cases written in seconds are converted before they
 * reach the code under test. The short counter wraps at the hour while the long one goes on, and
 * below an hour both must give the same text. No clock is read: the tests hand the stopwatch each
 * moment, in rising order.
 */
#include <gtest/gtest.h>

#include "core/Stopwatch.h"

namespace {

// A DateTime counts days, so 43,200 s becomes 0.5.
core::DateTime seconds(double s) { return s / 86'400.0; }

TEST(CounterText, RoundsCutsAndDrops) {
    struct Case {
        const char* name;
        double seconds;
        const char* text;
    };
    // The span is first rounded to whole milliseconds, then cut to whole seconds: 59.9996 s is
    // 59,999.6 ms, which rounds to 60,000 and turns the minute, while 59.9994 s rounds to 59,999
    // and is cut to 59 s.
    const Case cases[] = {
        {"zero", 0.0, "00:00"},
        {"rounds up to the next minute", 59.9996, "01:00"},
        {"cuts leftover milliseconds", 59.9994, "00:59"},
        {"half a second is not a second", 0.5, "00:00"},
        {"drops whole hours", 3723.0, "02:03"},
        {"exactly one hour", 3600.0, "00:00"},
        {"drops whole days", 25 * 3600.0 + 7.0, "00:07"},
        {"negative shows its magnitude", -50 * 60.0, "50:00"},
        {"negative just below zero", -0.4, "00:00"},
        {"last second of an hour", 3599.999, "59:59"},
        {"many days", 400 * 86'400.0 + 61.0, "01:01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::counterText(seconds(c.seconds), ":"), c.text);
    }
}

TEST(CounterText, TiesToEvenAtTheMillisecond) {
    // 0.5 ms from a whole second: 999.5 ms rounds to 1000 (even), 1000.5 to 1000 (even).
    EXPECT_EQ(core::counterText(999.5 * core::kMillisecond, ":"), "00:01");
    EXPECT_EQ(core::counterText(1000.5 * core::kMillisecond, ":"), "00:01");
    EXPECT_EQ(core::counterText(1998.5 * core::kMillisecond, ":"), "00:01");
}

TEST(CounterText, NonFiniteSpanShowsZero) {
    EXPECT_EQ(core::counterText(1.0 / 0.0, ":"), "00:00");
    EXPECT_EQ(core::counterText(-1.0 / 0.0, ":"), "00:00");
    EXPECT_EQ(core::counterText(0.0 / 0.0, ":"), "00:00");
}

TEST(CounterText, UsesTheSeparatorItIsGiven) {
    struct Case {
        const char* regional;
        const char* text;
    };
    // The separator is cut to its first character, counted in characters and not bytes, and an
    // empty setting stays empty.
    const Case cases[] = {
        {".", "05.00"},   {"", "0500"}, {"::", "05:00"},  // longer than one character
        {"時", "05時00"},                                 // one character of three bytes
        {":", "05:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.regional);
        EXPECT_EQ(core::counterText(seconds(300), core::counterSeparator(c.regional)), c.text);
    }
}

TEST(TStopwatch, StartStopResumeAndReset) {
    core::TStopwatch sw;
    sw.start(seconds(100));
    sw.tick(seconds(110.5));
    EXPECT_EQ(core::counterText(sw.Elapsed, ":"), "00:10");
    // Stopped at the last tick; the time until the next start is not counted.
    sw.start(seconds(500));
    // The 10.5 s of the first run and the 2 s of this one make 12.5 s, shown as 12.
    sw.tick(seconds(502));
    EXPECT_EQ(core::counterText(sw.Elapsed, ":"), "00:12");
    sw.BarColor = 0x0000FF;
    sw.resetRunning(seconds(600));
    EXPECT_EQ(sw.Elapsed, 0.0);
    EXPECT_EQ(sw.BarColor, core::clNavy) << "a Reset gives the bar navy again";
    sw.tick(seconds(601));
    EXPECT_EQ(core::counterText(sw.Elapsed, ":"), "00:01");
    sw.BarColor = 0x00FF00;
    sw.resetStopped();
    EXPECT_EQ(sw.Elapsed, 0.0);
    // Unlike resetRunning, this reset leaves StartTime where it was.
    EXPECT_EQ(sw.StartTime, seconds(600));
    EXPECT_EQ(sw.BarColor, core::clNavy);
}

TEST(LongCounterText, GoesOnPastTheHour) {
    const struct {
        double seconds;
        const char* separator;
        const char* text;
    } cases[] = {
        {0.0, ":", "00:00"},         {3599.999, ":", "59:59"},
        {3599.9996, ":", "1:00:00"},  // rounded to the millisecond, as the counter is
        {3600.0, ":", "1:00:00"},    {3723.0, ":", "1:02:03"},
        {36000.0, ":", "10:00:00"},  {25 * 3600.0 + 7.0, ":", "25:00:07"},  // days are hours too
        {3723.0, ".", "1.02.03"},    {59.0, ".", "00.59"},
        {3723.0, "", "10203"},       {-3723.0, ":", "1:02:03"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(core::longCounterText(seconds(c.seconds), c.separator), c.text);
        // The bounds are the tie at 3,599,999.5 ms, which rounds up to the hour; 3599.9996 s lies
        // past it, so there the two texts differ.
        if (c.seconds < 3599.9995 && c.seconds > -3599.9995) {
            EXPECT_EQ(core::longCounterText(seconds(c.seconds), c.separator),
                      core::counterText(seconds(c.seconds), c.separator));
        }
    }
}

}  // namespace
