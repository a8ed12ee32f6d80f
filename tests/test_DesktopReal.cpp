#include <gtest/gtest.h>

#include "support/RealProgram.h"

namespace {

// A client size asked of the window manager, as a drag of the frame would; in device pixels.
void resizeClient(const RealProgram& p, int w, int h) {
    RealProgram::run(QStringLiteral("xdotool"),
                     {"windowsize", p.window(), QString::number(w), QString::number(h)});
    QTest::qWait(300);
}

void pressKeys(const RealProgram& p, const QStringList& keys) {
    RealProgram::run(QStringLiteral("xdotool"), {"windowactivate", "--sync", p.window()});
    RealProgram::run(QStringLiteral("xdotool"), QStringList{"key", "--delay", "60"} + keys);
    QTest::qWait(300);
}

int viewablePopups(const RealProgram& p) {
    int n = 0;
    const QString ids =
        RealProgram::run(QStringLiteral("xdotool"), {"search", "--classname", "Tocalet"});
    for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) {
        const QString info = RealProgram::run(QStringLiteral("xwininfo"), {"-id", id});
        if (id != p.window() && info.contains(QStringLiteral("IsViewable")) &&
            info.contains(QStringLiteral("Override Redirect State: yes")))
            ++n;
    }
    return n;
}

TEST(RealDesktop, AtScaleTwoTheStripIsTwiceTheSizeAndItsLimitsHoldInDevicePixels) {
    REQUIRE_DISPLAY();
    RealProgram program;
    ASSERT_TRUE(program.start({QStringLiteral("QT_SCALE_FACTOR=2")}));
    // The design's 235 x 81 outer (233 x 55 client at scale 1), bounded by the height limit.
    const QRect first = program.outer();
    EXPECT_EQ(RealProgram::clientRect(program.window()).width(), 2 * 233);
    EXPECT_LE(first.height(), 160);
    EXPECT_GE(first.height(), 158);

    resizeClient(program, 10, 10);
    const QSize smallest = program.outer().size();
    EXPECT_GE(smallest.width(), 120);
    EXPECT_GE(smallest.height(), 100);
    EXPECT_LE(smallest.width(), 122);
    EXPECT_LE(smallest.height(), 102);

    resizeClient(program, 900, 600);
    EXPECT_LE(program.outer().height(), 160);
    EXPECT_GE(program.outer().height(), 158);
    EXPECT_EQ(program.outer().width(), 902);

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
        pressKeys(program, {QString::fromLatin1(key)});
        EXPECT_EQ(viewablePopups(program), 1);
        pressKeys(program, {QStringLiteral("Escape")});
        EXPECT_EQ(viewablePopups(program), 0);
    }

    // The Start button has the focus when the window opens.
    pressKeys(program, {QStringLiteral("Return")});
    const auto counted = RealProgram::waitFor(
        [&]() -> std::optional<QString> {
            const QString t = program.title();
            return t == QStringLiteral("00:00 - Tocalet") ? std::nullopt : std::optional(t);
        },
        3000);
    ASSERT_TRUE(counted.has_value()) << "Return did not start the count";
    pressKeys(program, {QStringLiteral("Return")});
    const QString stopped = program.title();
    QTest::qWait(1200);
    EXPECT_EQ(program.title(), stopped) << "Return did not stop the count";
}

}  // namespace
