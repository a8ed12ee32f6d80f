#include <gtest/gtest.h>
#include <signal.h>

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

// Stored places of the strip, written as the file holds them.
QByteArray windowAt(int left, int top) {
    return QStringLiteral("[Window]\r\nLeft=%1\r\nTop=%2\r\n").arg(left).arg(top).toLatin1();
}

std::optional<QString> settingsValue(const QByteArray& file, const char* key) {
    const QRegularExpression line(QStringLiteral("\r\n%1=([^\r]*)\r\n").arg(QLatin1String(key)));
    const auto m = line.match(QString::fromLatin1(file));
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1);
}

// Qt takes a scale of 0 as given, and every screen then measures millions of pixels.
TEST(RealDesktop, AScaleOfZeroCountsAsOneForTheStripTheAudienceDisplayAndTheSave) {
    REQUIRE_DISPLAY();
    RealProgram p;
    p.writeSettings(windowAt(300, 200) +
                    "\r\n[Audience]\r\nLeft=400\r\nTop=350\r\nWidth=400\r\nHeight=200\r\n");
    ASSERT_TRUE(p.launch(QStringLiteral("run_program \"$PROGRAM\" --audience"),
                         {QStringLiteral("QT_SCALE_FACTOR=0")}));
    ASSERT_TRUE(p.waitForMainWindow()) << "no strip at a scale of 0";
    EXPECT_TRUE(RealProgram::waitFor([&] { return p.outer().topLeft() == QPoint(300, 200); }, 5000))
        << p.outer().x() << "," << p.outer().y();
    const auto audience = RealProgram::waitFor([&] { return p.audienceWindow(); }, 10'000);
    ASSERT_TRUE(audience.has_value());
    EXPECT_TRUE(RealProgram::waitFor(
        [&] { return RealProgram::clientRect(*audience) == QRect(400, 350, 400, 200); }, 5000));

    ::kill(static_cast<pid_t>(p.pid()), SIGTERM);
    ASSERT_EQ(p.waitForExit(30'000), 0);
    const QByteArray saved = p.readSettings().value_or(QByteArray());
    EXPECT_EQ(settingsValue(saved, "Left"), QStringLiteral("300")) << saved.toStdString();
    EXPECT_EQ(settingsValue(saved, "Top"), QStringLiteral("200")) << saved.toStdString();
}

// The help engine's window, once it shows: a window of the program's child process.
std::optional<QString> helpWindow(const RealProgram& p) {
    const QString children =
        RealProgram::run(QStringLiteral("pgrep"), {"-P", QString::number(p.pid())});
    for (const QString& child : children.split('\n', Qt::SkipEmptyParts)) {
        const QStringList ids =
            RealProgram::run(QStringLiteral("xdotool"),
                             {"search", "--onlyvisible", "--pid", child, "--name", "ヘルプ"})
                .split('\n', Qt::SkipEmptyParts);
        for (const QString& id : ids)
            if (RealProgram::frameExtents(id)) return id;
    }
    return std::nullopt;
}

qint64 areaOf(const QRect& r) { return r.isEmpty() ? 0 : qint64(r.width()) * r.height(); }

TEST(RealDesktop, HelpFromTheMenuOpensBesideTheStripUnderOpenboxAndMetacity) {
    REQUIRE_DISPLAY();
    REQUIRE_METACITY_DISPLAY();
    const struct {
        const char* name;
        QPoint strip;  // outer place on the 1280 x 800 screen
    } cases[] = {
        {"the first place, room on the right", {100, 116}},
        {"near the top middle, room below", {300, 116}},
        {"bottom right, room on the left", {1040, 690}},
    };
    for (const QString& display : {qEnvironmentVariable("DISPLAY"), ScopedDisplay::metacity()}) {
        const ScopedDisplay on(display);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(display.toStdString());
            RealProgram p;
            p.writeSettings(windowAt(c.strip.x(), c.strip.y()));
            ASSERT_TRUE(p.start({"XDG_DATA_HOME=" + p.scratch()}));
            RealProgram::pressKeys(p.window(), {QStringLiteral("Menu")});
            ASSERT_TRUE(RealProgram::waitFor([&] { return p.popupMenu(); }, 5000));
            RealProgram::pressKeys(p.window(), {QStringLiteral("h"), QStringLiteral("c")});
            const auto help = RealProgram::waitFor([&] { return helpWindow(p); }, 20'000);
            ASSERT_TRUE(help.has_value()) << "no help window";
            const QRect strip = p.outer();
            // The window manager may still move it into place once it has framed it.
            const QRect screen(0, 0, 1280, 800);
            RealProgram::waitFor([&] { return !RealProgram::outer(*help).intersects(strip); },
                                 3000);
            const QRect shown = RealProgram::outer(*help);
            EXPECT_FALSE(shown.intersects(strip))
                << "help " << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                << shown.height() << " over the strip at " << strip.x() << "," << strip.y() << " "
                << strip.width() << "x" << strip.height();
            EXPECT_TRUE(screen.contains(shown));
            EXPECT_GE(RealProgram::clientRect(*help).width(), 800);
            EXPECT_GE(areaOf(shown), qint64(800) * 480);
        }
    }
}

}  // namespace
