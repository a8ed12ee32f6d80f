// The built program told to end by a signal, as a shutdown, a closed terminal or Ctrl+C tells
// it: it saves as at a session end, ends its help engine and exits with success.
#include <gtest/gtest.h>
#include <signal.h>

#include "support/RealProgram.h"

namespace {

// The help engine the program has started, a child process of it.
std::optional<qint64> helpEngine(const RealProgram& p) {
    const QString children =
        RealProgram::run(QStringLiteral("pgrep"),
                         {"-P", QString::number(p.pid()), "-x", QStringLiteral("assistant")});
    bool ok = false;
    const qint64 pid = children.section('\n', 0, 0).toLongLong(&ok);
    return ok ? std::optional(pid) : std::nullopt;
}

TEST(TermSignals, EachSavesTheMovedWindowEndsTheHelpEngineAndExitsWithSuccess) {
    REQUIRE_DISPLAY();
    const struct {
        const char* name;
        int signal;
    } cases[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RealProgram p;
        p.writeSettings("[Window]\r\nLeft=300\r\nTop=200\r\n");
        // A shell's background job starts with SIGINT ignored, which the program keeps; env
        // gives it the default a program started from a terminal has.
        ASSERT_TRUE(p.launch(QStringLiteral("run_program env --default-signal \"$PROGRAM\""),
                             {"XDG_DATA_HOME=" + p.scratch() + "/data"}));
        ASSERT_TRUE(p.waitForMainWindow());
        const QPoint start = p.outer().topLeft();

        RealProgram::run(QStringLiteral("xdotool"), {"windowmove", p.window(), "420", "330"});
        const auto moved = RealProgram::waitFor(
            [&]() -> std::optional<QPoint> {
                const QPoint now = p.outer().topLeft();
                return now != start ? std::optional(now) : std::nullopt;
            },
            5000);
        ASSERT_TRUE(moved.has_value()) << "the window did not move";

        // Help, contents, from the window's menu.
        RealProgram::pressKeys(p.window(), {QStringLiteral("shift+F10")});
        ASSERT_TRUE(RealProgram::waitFor([&] { return p.popupMenu().has_value(); }, 3000));
        RealProgram::run(QStringLiteral("xdotool"), {"key", "--delay", "100", "h", "c"});
        const auto engine = RealProgram::waitFor([&] { return helpEngine(p); }, 10000);
        ASSERT_TRUE(engine.has_value()) << "no help engine started";

        ASSERT_EQ(::kill(static_cast<pid_t>(p.pid()), c.signal), 0);
        EXPECT_EQ(p.waitForExit(10000), std::optional(0));
        const QByteArray place =
            QStringLiteral("Left=%1\r\nTop=%2\r\n").arg(moved->x()).arg(moved->y()).toLatin1();
        EXPECT_TRUE(p.readSettings().value_or(QByteArray()).contains(place))
            << p.readSettings().value_or(QByteArray()).toStdString();
        const bool engineGone =
            RealProgram::waitFor([&] { return ::kill(static_cast<pid_t>(*engine), 0) != 0; }, 5000);
        EXPECT_TRUE(engineGone) << "the help engine is still running";
        if (!engineGone) ::kill(static_cast<pid_t>(*engine), SIGKILL);
    }
}

}  // namespace
