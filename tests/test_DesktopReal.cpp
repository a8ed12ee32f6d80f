#include <gtest/gtest.h>

#include "support/RealProgram.h"

namespace {

// A client size asked of the window manager, as a drag of the frame would; in device pixels.
// Gives once the outer size fits the test, or after a while.
template <class Fits>
QSize resizeClient(const RealProgram& p, int w, int h, Fits fits) {
    RealProgram::run(QStringLiteral("xdotool"),
                     {"windowsize", p.window(), QString::number(w), QString::number(h)});
    RealProgram::waitFor([&] { return fits(p.outer().size()); }, 3000);
    return p.outer().size();
}

// Whether the number of the program's open popup menus comes to n within a while.
bool popupsComeTo(const RealProgram& p, int n) {
    return RealProgram::waitFor([&] { return p.popupMenus().size() == n; }, 3000);
}

TEST(RealDesktop, AtScaleTwoTheStripIsTwiceTheSizeAndItsLimitsHoldInDevicePixels) {
    REQUIRE_DISPLAY();
    RealProgram program;
    ASSERT_TRUE(program.start({QStringLiteral("QT_SCALE_FACTOR=2")}));
    // The design's 235 x 81 outer (233 x 55 client at scale 1), bounded by the height limit.
    auto heightHolds = [](QSize outer) { return outer.height() >= 158 && outer.height() <= 160; };
    RealProgram::waitFor([&] { return heightHolds(program.outer().size()); }, 3000);
    const QRect first = program.outer();
    EXPECT_EQ(RealProgram::clientRect(program.window()).width(), 2 * 233);
    EXPECT_LE(first.height(), 160);
    EXPECT_GE(first.height(), 158);

    const QSize smallest = resizeClient(program, 10, 10, [](QSize s) {
        return s.width() >= 120 && s.width() <= 122 && s.height() >= 100 && s.height() <= 102;
    });
    EXPECT_GE(smallest.width(), 120);
    EXPECT_GE(smallest.height(), 100);
    EXPECT_LE(smallest.width(), 122);
    EXPECT_LE(smallest.height(), 102);

    const QSize wide = resizeClient(program, 900, 600,
                                    [&](QSize s) { return heightHolds(s) && s.width() == 902; });
    EXPECT_LE(wide.height(), 160);
    EXPECT_GE(wide.height(), 158);
    EXPECT_EQ(wide.width(), 902);

    // The window manager gets the icon drawn from pictures of twice the design sizes, not from
    // the 16-pixel one stretched.
    const QString icons =
        RealProgram::run(QStringLiteral("xprop"), {"-id", program.window(), "_NET_WM_ICON"});
    for (const char* size : {"32 x 32", "64 x 64", "128 x 128"})
        EXPECT_TRUE(icons.contains(QStringLiteral("Icon (%1)").arg(QLatin1String(size)))) << size;
}

TEST(RealDesktop, MenuKeyShiftF10AndReturnWorkOnX11) {
    REQUIRE_DISPLAY();
    RealProgram program;
    ASSERT_TRUE(program.start());

    for (const char* key : {"Menu", "shift+F10"}) {
        SCOPED_TRACE(key);
        RealProgram::pressKeys(program.window(), {QString::fromLatin1(key)});
        EXPECT_TRUE(popupsComeTo(program, 1));
        RealProgram::pressKeys(program.window(), {QStringLiteral("Escape")});
        EXPECT_TRUE(popupsComeTo(program, 0));
    }

    // The Start button has the focus when the window opens.
    RealProgram::pressKeys(program.window(), {QStringLiteral("Return")});
    const auto counted = RealProgram::waitFor(
        [&]() -> std::optional<QString> {
            const QString t = program.title();
            return t == QStringLiteral("00:00 - Tocalet") ? std::nullopt : std::optional(t);
        },
        3000);
    ASSERT_TRUE(counted.has_value()) << "Return did not start the count";
    RealProgram::pressKeys(program.window(), {QStringLiteral("Return")});
    // Only a span of time can tell a stopped count: over 2.3 s a running one shows three
    // titles, a stopped one the title it stopped at and perhaps one tick already under way.
    QStringList seen{program.title()};
    RealProgram::waitFor(
        [&] {
            if (const QString t = program.title(); t != seen.last()) seen << t;
            return false;
        },
        2300);
    EXPECT_LE(seen.size(), 2) << "Return did not stop the count: " << seen.join(", ").toStdString();
}

}  // namespace
