#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QProcess>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fakes/StripFixture.h"
#include "support/PrivateDisplay.h"

extern char** environ;

namespace {

// A private session bus with the accessibility bus on it. Qt hands accessibility events to an
// update handler only while its platform's bridge is active: the offscreen platform has no
// bridge, and the X11 one comes alive only when it finds the accessibility bus.
class AccessibilityBus {
public:
    static constexpr char kLauncher[] = "/usr/libexec/at-spi-bus-launcher";

    // Ends both programs with everything they started (each runs in a process group of its
    // own) and reaps them all: as a subreaper this process inherits the orphans.
    ~AccessibilityBus() {
        for (pid_t group : {launcher_, bus_})
            if (group > 0) ::kill(-group, SIGTERM);
        for (int waited = 0; waited < 3000; waited += 10) {
            const pid_t pid = ::waitpid(-1, nullptr, WNOHANG);
            if (pid < 0) break;
            if (pid == 0) ::usleep(10'000);
        }
    }

    // False when there is no display or a program is missing.
    bool start() {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || ::access(kLauncher, X_OK) != 0) return false;
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        int address[2];
        if (::pipe(address) != 0) return false;
        const std::string printAddress = "--print-address=" + std::to_string(address[1]);
        bus_ = spawn({"dbus-daemon", "--session", "--nofork", printAddress.c_str()});
        ::close(address[1]);
        std::string text;
        char c;
        while (::read(address[0], &c, 1) == 1 && c != '\n') text += c;
        ::close(address[0]);
        if (bus_ <= 0 || text.empty()) return false;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", text.c_str(), 1);
        launcher_ = spawn({kLauncher, "--launch-immediately"});
        return launcher_ > 0;
    }

private:
    // Runs a program quietly; the pipe's write end stays open in it.
    static pid_t spawn(std::vector<const char*> argv) {
        argv.push_back(nullptr);
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_t ownGroup;
        posix_spawnattr_init(&ownGroup);
        posix_spawnattr_setflags(&ownGroup, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&ownGroup, 0);
        pid_t pid = -1;
        const int failed = posix_spawnp(&pid, argv[0], &quiet, &ownGroup,
                                        const_cast<char* const*>(argv.data()), environ);
        posix_spawnattr_destroy(&ownGroup);
        posix_spawn_file_actions_destroy(&quiet);
        return failed ? -1 : pid;
    }

    pid_t bus_ = -1;
    pid_t launcher_ = -1;
};

bool g_busRunning = false;

struct SeenAlert {
    QObject* object;
    QString description;
};
std::vector<SeenAlert> g_alerts;

void recordAlerts(QAccessibleEvent* event) {
    if (event->type() != QAccessible::Alert) return;
    QAccessibleInterface* iface = event->accessibleInterface();
    g_alerts.push_back(
        {event->object(), iface ? iface->text(QAccessible::Description) : QString()});
}

class AccessibleAlert : public StripFixture {
protected:
    void SetUp() override {
        StripFixture::SetUp();
        if (!g_busRunning) {
            if (qEnvironmentVariable("TOCALET_REQUIRE_X") == "1")
                FAIL() << "no X display or accessibility bus (at-spi2-core)";
            GTEST_SKIP() << "needs an X server and the accessibility bus (at-spi2-core)";
        }
    }

    void TearDown() override {
        form.reset();
        if (listening) QAccessible::installUpdateHandler(previous);
        g_alerts.clear();
    }

    // Slot 0 rings at 00:02, slot 1 fires silently at 00:04.
    ui::StripWindow& createWithTwoAlarms() {
        writeSettings("[Alarm0]\nMin=0\nSec=2\nChk=1\n[Alarm1]\nMin=0\nSec=4\n");
        return create();
    }

    QAccessible::UpdateHandler previous = nullptr;
    bool listening = false;
};

TEST_F(AccessibleAlert, EachFiringRaisesOneAlertOnTheBarWithTheAlarmText) {
    auto& f = createWithTwoAlarms();
    ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10'000))
        << "the accessibility bridge did not come up";
    previous = QAccessible::installUpdateHandler(&recordAlerts);
    listening = true;

    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
    const struct {
        double ms;
        std::vector<QString> alerts;
    } steps[] = {
        {1'500, {}},
        {500, {"00:02"}},
        {500, {"00:02"}},  // the latch holds while the count still shows the time
        {1'500, {"00:02", "00:04"}},
        {2'000, {"00:02", "00:04"}},
    };
    for (const auto& s : steps) {
        tickAfter(s.ms);
        SCOPED_TRACE(f.ui.laCounter->text().toStdString());
        std::vector<QString> seen;
        for (const SeenAlert& a : g_alerts) {
            EXPECT_EQ(a.object, f.ui.ProgressBar0);
            seen.push_back(a.description);
        }
        EXPECT_EQ(seen, s.alerts);
    }
}

// What a screen reader receives on the accessibility bus, read there by a real AT-SPI client:
// Qt 6.4's bridge drops the alert event, and passes on a change of description, which is told
// on the control that has the focus with the alarm's text; a Reset takes it back.
TEST_F(AccessibleAlert, AScreenReaderOnTheBusHearsEachFiringOnTheFocusedControl) {
    auto& f = createWithTwoAlarms();
    ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10'000))
        << "the accessibility bridge did not come up";
    // Debian's own Python, which has the AT-SPI bindings.
    QProcess listener;
    listener.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ATSPI_EVENTS), "60"});
    ASSERT_TRUE(listener.waitForStarted(10'000));
    QByteArray heard;
    const auto hear = [&](const QByteArray& what) {
        return QTest::qWaitFor(
            [&] {
                heard += listener.readAllStandardOutput();
                return heard.contains(what);
            },
            20'000);
    };
    ASSERT_TRUE(hear("\"ready\": true")) << listener.readAllStandardError().toStdString();

    f.activateWindow();
    f.ui.ButtonStart->setFocus();
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
    for (int i = 0; i < 4; ++i) tickAfter(500);
    ASSERT_EQ(f.ui.laCounter->text(), QStringLiteral("00:02"));
    const QByteArray told =
        R"("type": "object:property-change:accessible-description", "name": "Stop", )"
        R"("role": "push button", "description": "00:02")";
    EXPECT_TRUE(hear(told)) << heard.toStdString();
    EXPECT_FALSE(heard.contains("alert")) << "an alert reaches the bus after all: use it";

    heard.clear();
    QTest::mouseClick(f.ui.ButtonReset, Qt::LeftButton);
    // Still counting after the Reset, the focused button is Stop, with no alarm to tell.
    EXPECT_TRUE(hear(R"("type": "object:property-change:accessible-description", )"
                     R"("name": "Stop", "role": "push button", "description": "")"))
        << heard.toStdString();
    listener.kill();
    listener.waitForFinished();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no bus, nor a display. The display is the test's own, as the
    // accessibility bus names itself on its root window; it goes before the bus, whose end
    // waits for every child.
    AccessibilityBus bus;
    support::PrivateDisplay display;
    if (!::testing::GTEST_FLAG(list_tests)) {
        if (display.start()) {
            qputenv("DISPLAY", display.name().toLocal8Bit());
            g_busRunning = bus.start();
        } else {
            std::fprintf(stderr, "%s\n", qPrintable(display.failure()));
        }
    }
    qputenv("QT_QPA_PLATFORM", g_busRunning ? "xcb" : "offscreen");
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
