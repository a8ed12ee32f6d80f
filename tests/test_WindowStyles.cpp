#include <gtest/gtest.h>

#include <QFile>

#include "support/RealProgram.h"

namespace {

// Asks for an outer size, as a drag of the frame would; openbox applies the size hints.
void resizeOuter(const RealProgram& p, int w, int h) {
    RealProgram::run(QStringLiteral("xdotool"),
                     {"windowsize", p.window(), QString::number(w - 2), QString::number(h - 25)});
    QTest::qWait(300);
}

// Opens the popup over the counter and picks the item at that place in the menu.
void chooseMenuItem(const RealProgram& p, int downs) {
    p.click(130, 12, 3);
    QTest::qWait(300);
    QStringList keys{"key", "--delay", "60"};
    for (int i = 0; i < downs; ++i) keys << "Down";
    keys << "Return";
    RealProgram::run(QStringLiteral("xdotool"), keys);
    QTest::qWait(400);
}

constexpr int kStayOnTop = 3;  // Start1, Option, StayOnTop
constexpr int kSmallTitle = 4;

TEST(RealWindowSizes, OuterLimitsHold) {
    REQUIRE_DISPLAY();
    RealProgram program;
    ASSERT_TRUE(program.start());
    EXPECT_EQ(program.outer().size(), QSize(235, 80)) << "the design's 81 shows as 80";
    resizeOuter(program, 30, 30);
    EXPECT_EQ(program.outer().size(), QSize(60, 50));
    resizeOuter(program, 400, 300);
    EXPECT_EQ(program.outer().size(), QSize(400, 80));
    RealProgram::run(QStringLiteral("wmctrl"),
                     {"-i", "-r", program.window(), "-b", "add,maximized_vert,maximized_horz"});
    // The maximized frame is thinner, so the limits follow it a moment later.
    RealProgram::waitFor([&] { return program.outer().height() == 80; }, 2000);
    EXPECT_EQ(program.outer().height(), 80);
    EXPECT_GT(program.outer().width(), 1000);
}

TEST(RealWindowStyles, MenuTogglesStyleInPlaceAndTheyComeBackAfterARestart) {
    REQUIRE_DISPLAY();
    RealProgram program;
    ASSERT_TRUE(program.start());
    const QRect before = program.outer();
    const QString state = QStringLiteral("_NET_WM_STATE");
    const QString type = QStringLiteral("_NET_WM_WINDOW_TYPE");

    chooseMenuItem(program, kStayOnTop);
    EXPECT_TRUE(program.property(state).contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
    EXPECT_EQ(program.outer(), before);
    chooseMenuItem(program, kStayOnTop);
    EXPECT_FALSE(program.property(state).contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
    EXPECT_EQ(program.outer(), before);

    chooseMenuItem(program, kSmallTitle);
    EXPECT_TRUE(program.property(type).contains(QStringLiteral("_NET_WM_WINDOW_TYPE_UTILITY")));
    EXPECT_EQ(program.outer(), before);
    resizeOuter(program, 30, 30);
    EXPECT_EQ(program.outer().size(), QSize(60, 50)) << "still resizable within the limits";
    resizeOuter(program, 300, 300);
    EXPECT_EQ(program.outer().size(), QSize(300, 80));

    chooseMenuItem(program, kStayOnTop);
    // A tool window does not count for Qt's last-window rule: closing must still end it.
    ASSERT_TRUE(program.closeByWindowManager());
    QFile ini(program.settingsPath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray saved = ini.readAll();
    EXPECT_TRUE(saved.contains("StayOnTop=1\r\npumBsNone=1\r\n")) << saved.toStdString();

    ASSERT_TRUE(program.start());
    EXPECT_TRUE(program.property(state).contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
    EXPECT_TRUE(program.property(type).contains(QStringLiteral("_NET_WM_WINDOW_TYPE_UTILITY")));
    EXPECT_EQ(program.outer().size(), QSize(300, 80));
}

}  // namespace
