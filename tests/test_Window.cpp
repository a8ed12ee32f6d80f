#include <gtest/gtest.h>

#include "support/RealProgram.h"

namespace {

// ButtonStart's middle, in client coordinates of the design layout.
constexpr int kStartX = 76;
constexpr int kStartY = 12;

TEST(RealWindow, TitleFollowsTheCountAndRightClickOpensTheMenu) {
    REQUIRE_DISPLAY();
    RealProgram program;
    ASSERT_TRUE(program.start());
    EXPECT_EQ(program.title(), QStringLiteral("00:00 - Tocalet"));

    program.click(kStartX, kStartY);
    const auto counted = RealProgram::waitFor(
        [&]() -> std::optional<QString> {
            const QString t = program.title();
            return t == QStringLiteral("00:00 - Tocalet") ? std::nullopt : std::optional(t);
        },
        3000);
    ASSERT_TRUE(counted.has_value());
    EXPECT_EQ(*counted, QStringLiteral("00:01 - Tocalet"));

    program.click(kStartX, kStartY, 3);
    const auto menu = RealProgram::waitFor([&] { return program.popupMenu(); }, 3000);
    EXPECT_TRUE(menu.has_value()) << "no popup menu appeared";
}

TEST(RealWindow, TheRemainingTimeTitleCountsDownToTheAlarmAndThenOverIt) {
    REQUIRE_DISPLAY();
    RealProgram program;
    program.writeSettings(
        "[Alarm0]\r\nMin=0\r\nSec=2\r\nChk=0\r\n\r\n[Config]\r\nRemaining=1\r\n\r\n");
    ASSERT_TRUE(program.start());
    EXPECT_EQ(program.title(), QStringLiteral("00:02 - Tocalet"));

    program.click(kStartX, kStartY);
    // A late tick may skip a shown second, so the titles are collected as they come.
    QStringList seen{program.title()};
    const auto over = RealProgram::waitFor(
        [&]() -> std::optional<QString> {
            const QString t = program.title();
            if (t != seen.back()) seen << t;
            return t == QStringLiteral("+00:01 - Tocalet") ? std::optional(t) : std::nullopt;
        },
        15000);
    ASSERT_TRUE(over.has_value()) << seen.join(u'|').toStdString();
    const QStringList order{"00:02 - Tocalet", "00:01 - Tocalet", "00:00 - Tocalet",
                            "+00:01 - Tocalet"};
    qsizetype at = 0;
    for (const QString& t : seen) {
        const qsizetype i = order.indexOf(t);
        EXPECT_GE(i, at) << t.toStdString();
        at = std::max(at, i);
    }
}

}  // namespace
