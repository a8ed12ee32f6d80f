/*
 * Checks how the text between hour and minute is taken from a strftime time format, then from the
 * locales of the machine. A format that lacks the hour or the minute, or a locale that cannot be
 * loaded, gives a colon.
 */
#include <gtest/gtest.h>
#include <locale.h>

#include "platform/TimeSeparator.h"

namespace {

TEST(TimeSeparator, FromTimeFormat) {
    struct Case {
        const char* name;
        const char* format;
        const char* separator;
    };
    // Adjacent fields give an empty separator, not the fallback colon, while units such as 時 and 分
    // are not taken as separators.
    const Case cases[] = {
        {"C", "%H:%M:%S", ":"},
        {"dotted", "%H.%M.%S", "."},
        {"composite %T", "%T", ":"},
        {"composite %r", "%r", ":"},
        {"twelve-hour with flags", "%l.%M.%S %p", "."},
        {"alternative digits", "%OH.%OM", "."},
        {"units after each field", "%H時%M分%S秒", ":"},
        {"no separator", "%H%M%S", ""},
        {"long separator", "%H h %M h %S", " h "},
        {"no minutes", "%H", ":"},
        {"no hour", "%M:%S", ":"},
        {"escaped percent", "%%%H-%M", "-"},
        {"empty", "", ":"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::separatorFromTimeFormat(c.format), c.separator);
    }
}

TEST(TimeSeparator, FromRealLocales) {
    struct Case {
        const char* locale;
        const char* separator;
    };
    const Case cases[] = {{"C", ":"}, {"fi_FI.UTF-8", "."}, {"ja_JP.UTF-8", ":"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // Probed first because a missing locale falls back to a colon, and the Japanese row would
        // then pass without its format having been read.
        locale_t probe = newlocale(LC_TIME_MASK, c.locale, static_cast<locale_t>(nullptr));
        if (probe == static_cast<locale_t>(nullptr)) {
            ADD_FAILURE() << c.locale << " is not generated on this machine";
            continue;
        }
        freelocale(probe);
        EXPECT_EQ(platform::regionalTimeSeparator(c.locale), c.separator);
    }
}

TEST(TimeSeparator, UnknownLocaleFallsBackToColon) {
    EXPECT_EQ(platform::regionalTimeSeparator("xx_NOWHERE.UTF-8"), ":");
}

}  // namespace
