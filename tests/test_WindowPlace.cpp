// Where the real main window opens: at its stored place whatever the frame and the machine's
// load, and on the screen when the stored place is off it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QThread>
#include <cerrno>
#include <optional>

#include "support/RealProgram.h"

namespace {

// Every processor busy for the scope, as a loaded machine is. The load ends by itself after a
// while should the test not end it.
class CpuLoad {
public:
    CpuLoad() {
        stress_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        stress_.start(QStringLiteral("stress-ng"),
                      {"--cpu", QString::number(QThread::idealThreadCount()), "--timeout", "600s",
                       "--quiet"});
    }
    ~CpuLoad() {
        stress_.terminate();
        if (!stress_.waitForFinished(5000)) {
            stress_.kill();
            stress_.waitForFinished(5000);
        }
    }
    CpuLoad(const CpuLoad&) = delete;
    CpuLoad& operator=(const CpuLoad&) = delete;

    bool started() { return stress_.waitForStarted(5000); }

private:
    QProcess stress_;
};

// The stored place as the next start reads it, from the file the last close wrote.
QPoint savedPlace(const RealProgram& p) {
    const QByteArray file = p.readSettings().value_or(QByteArray());
    auto value = [&](const char* key) {
        const QRegularExpression re(QStringLiteral("\\n%1=(-?\\d+)\\r").arg(QLatin1String(key)));
        return re.match(QString::fromLatin1(file)).captured(1).toInt();
    };
    return {value("Left"), value("Top")};
}

// The window manager's process, as openbox tells it on the root window.
std::optional<pid_t> openboxPid() {
    const QString root = RealProgram::run(QStringLiteral("xprop"), {"-root", "_OPENBOX_PID"});
    static const QRegularExpression pid(QStringLiteral("= (\\d+)"));
    const auto m = pid.match(root);
    if (!m.hasMatch()) return std::nullopt;
    return static_cast<pid_t>(m.captured(1).toLong());
}

// A process at the lowest priority for the scope, as a window manager is that the rest of a
// loaded machine starves; only root may give it its priority back.
class Starved {
public:
    explicit Starved(pid_t pid) : pid_(pid) {
        errno = 0;
        before_ = getpriority(PRIO_PROCESS, pid_);
        ok_ = errno == 0 && setpriority(PRIO_PROCESS, pid_, 19) == 0;
    }
    ~Starved() {
        if (ok_) setpriority(PRIO_PROCESS, pid_, before_);
    }
    Starved(const Starved&) = delete;
    Starved& operator=(const Starved&) = delete;

    bool ok() const { return ok_; }

private:
    pid_t pid_;
    int before_ = 0;
    bool ok_ = false;
};

// Twenty starts with the small title bar stored at 300,200, every processor busy: each start
// that opens or saves elsewhere.
QStringList lostStartsUnderLoad() {
    const QByteArray stored =
        "[Window]\r\nLeft=300\r\nTop=200\r\nWidth=235\r\nHeight=80\r\nStayOnTop=0\r\n"
        "pumBsNone=1\r\n\r\n";
    const QPoint place(300, 200);
    QStringList lost;
    CpuLoad load;
    if (!load.started()) return {QStringLiteral("stress-ng did not start")};
    RealProgram program;
    for (int start = 1; start <= 20; ++start) {
        program.writeSettings(stored);
        if (!program.start()) return lost << QStringLiteral("start %1 did not start").arg(start);
        RealProgram::waitFor([&] { return program.outer().topLeft() == place; }, 5000);
        const QRect opened = program.outer();
        if (!program.closeByWindowManager(15000))
            return lost << QStringLiteral("start %1 did not close").arg(start);
        const QPoint saved = savedPlace(program);
        if (opened.topLeft() != place || saved != place)
            lost << QStringLiteral("start %1 opened at %2,%3 and saved %4,%5")
                        .arg(start)
                        .arg(opened.left())
                        .arg(opened.top())
                        .arg(saved.x())
                        .arg(saved.y());
    }
    return lost;
}

TEST(RealWindowPlaceUnderLoad, WithTheSmallTitleBarStoredEveryStartKeepsThePlace) {
    REQUIRE_DISPLAY();
    const QStringList lost = lostStartsUnderLoad();
    EXPECT_TRUE(lost.isEmpty()) << lost.join(QStringLiteral("; ")).toStdString();
}

// A window manager slower still than the program: it frames the window, and reads how the window
// is to be placed, after the program has asked for its place.
TEST(RealWindowPlaceUnderLoad, WithTheWindowManagerStarvedEveryStartKeepsThePlace) {
    REQUIRE_DISPLAY();
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the window manager its priority back";
    const std::optional<pid_t> wm = openboxPid();
    ASSERT_TRUE(wm) << "the display's window manager is not openbox";
    const Starved starved(*wm);
    ASSERT_TRUE(starved.ok()) << "the window manager's priority could not be lowered";
    const QStringList lost = lostStartsUnderLoad();
    EXPECT_TRUE(lost.isEmpty()) << lost.join(QStringLiteral("; ")).toStdString();
}

// A display is taken as ready only once its window manager handles events: a program started
// while the window manager still starts may map its window unseen. A stopped window manager
// stands for one that has not reached its event loop.
TEST(RealWindowManager, ADisplayIsReadyOnlyWhileItsWindowManagerHandlesEvents) {
    for (const auto manager :
         {support::PrivateDisplay::Manager::Openbox, support::PrivateDisplay::Manager::Metacity}) {
        SCOPED_TRACE(manager == support::PrivateDisplay::Manager::Openbox ? "openbox" : "metacity");
        support::PrivateDisplay display;
        if (!display.start(manager)) {
            if (RealProgram::displayRequired()) FAIL() << display.failure().toStdString();
            GTEST_SKIP() << display.failure().toStdString();
        }
        EXPECT_TRUE(support::windowManagerAnswers(display.name(), 20000));
        ASSERT_EQ(::kill(display.windowManagerPid(), SIGSTOP), 0);
        EXPECT_FALSE(support::windowManagerAnswers(display.name(), 1000));
        ASSERT_EQ(::kill(display.windowManagerPid(), SIGCONT), 0);
        EXPECT_TRUE(support::windowManagerAnswers(display.name(), 20000));
    }
}

// The screen's area, as the X server has it.
QRect screenArea() {
    const QString info = RealProgram::run(QStringLiteral("xwininfo"), {"-root"});
    static const QRegularExpression size(QStringLiteral("-geometry (\\d+)x(\\d+)"));
    const auto m = size.match(info);
    return {0, 0, m.captured(1).toInt(), m.captured(2).toInt()};
}

// Stored places from which the window would be out of sight, or its buttons would: it opens on
// the screen, and the next close stores where it opened.
TEST(RealWindowPlace, AStoredPlaceOffTheScreenOpensOnIt) {
    REQUIRE_DISPLAY();
    const QRect screen = screenArea();
    ASSERT_FALSE(screen.isEmpty());
    const struct {
        const char* name;
        QByteArray window;
    } cases[] = {
        {"below the screen", "Left=300\r\nTop=3000\r\n"},
        {"beyond its right edge", "Left=5000\r\nTop=200\r\n"},
        {"wider than any screen", "Left=300\r\nTop=200\r\nWidth=2147483647\r\n"},
    };
    RealProgram program;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        program.writeSettings("[Window]\r\n" + c.window);
        ASSERT_TRUE(program.start());
        RealProgram::waitFor([&] { return screen.contains(program.outer()); }, 3000);
        const QRect opened = program.outer();
        EXPECT_TRUE(screen.contains(opened)) << opened.x() << ", " << opened.y() << ", "
                                             << opened.width() << " x " << opened.height();
        ASSERT_TRUE(program.closeByWindowManager());
        EXPECT_EQ(savedPlace(program), opened.topLeft());
    }
}

}  // namespace
