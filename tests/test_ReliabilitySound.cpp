// The sound server dying and coming back while the real program counts and rings: a sound
// server of the test's own (not the shared one of the test command) is killed and started again
// between alarms. Plays are seen as new streams on the server, beeps as bells on the X server.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "support/RealProgram.h"

namespace {

constexpr int kStartX = 76;
constexpr int kStartY = 12;

// A private PulseAudio on a null sink, as scripts/pulse.sh runs one.
class SoundServer {
public:
    SoundServer() {
        QDir(dir_.path()).mkpath(QStringLiteral("runtime"));
        QDir(dir_.path()).mkpath(QStringLiteral("home"));
        QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~SoundServer() { kill(); }

    QString runtime() const { return dir_.filePath(QStringLiteral("runtime")); }
    QStringList clientEnvironment() const {
        return {"XDG_RUNTIME_DIR=" + runtime(),
                "PULSE_SERVER=unix:" + runtime() + QStringLiteral("/pulse/native"),
                "PULSE_COOKIE=" + dir_.filePath(QStringLiteral("home/cookie"))};
    }

    bool start() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.insert(QStringLiteral("HOME"), dir_.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"),
                   dir_.filePath(QStringLiteral("home/.config")));
        server_.setProcessEnvironment(env);
        server_.setProcessChannelMode(QProcess::MergedChannels);
        server_.start(QStringLiteral("pulseaudio"),
                      {"--daemonize=no", "--exit-idle-time=-1", "-n", "--log-target=stderr",
                       "--load=module-null-sink sink_name=reliability_null norewinds=1",
                       "--load=module-native-protocol-unix auth-anonymous=1"});
        if (!server_.waitForStarted(5000)) return false;
        return RealProgram::waitFor([&] { return pactl({"info"}) == 0; }, 5000) && watch();
    }

    // Dies as a crashed server does, leaving its socket file behind.
    void kill() {
        events_.kill();
        events_.waitForFinished(1000);
        if (server_.state() == QProcess::NotRunning) return;
        server_.kill();
        server_.waitForFinished(3000);
    }

    // Streams opened on this server since it started.
    int streams() {
        log_ += events_.readAllStandardOutput();
        return static_cast<int>(log_.count("Event 'new' on sink-input"));
    }

private:
    int pactl(const QStringList& args) {
        support::ChildOptions options;
        options.env = support::environmentWith(clientEnvironment());
        options.timeoutMs = 3000;
        return support::runChild(QStringLiteral("pactl"), args, options).exitCode;
    }
    bool watch() {
        log_.clear();
        events_.setProcessEnvironment(support::environmentWith(clientEnvironment()));
        events_.start(QStringLiteral("pactl"), {"subscribe"});
        return events_.waitForStarted(3000);
    }

    QTemporaryDir dir_;
    QProcess server_;
    QProcess events_;
    QByteArray log_;
};

class Bells {
public:
    bool start() {
        watcher_.start(QStringLiteral(BELL_WATCH), {});
        return watcher_.waitForStarted(3000) && watcher_.waitForReadyRead(3000) &&
               watcher_.readLine().trimmed() == "ready";
    }
    ~Bells() {
        watcher_.kill();
        watcher_.waitForFinished(1000);
    }
    int count() {
        log_ += watcher_.readAllStandardOutput();
        return static_cast<int>(log_.count("bell"));
    }

private:
    QProcess watcher_;
    QByteArray log_;
};

TEST(ReliabilitySound, TheServerGoingAndComingBackNeitherHangsNorCrashesAndBeepsMeanwhile) {
    REQUIRE_DISPLAY();
    for (const char* tool : {"pulseaudio", "pactl"}) {
        if (!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) continue;
        if (qEnvironmentVariable("TOCALET_REQUIRE_AUDIO") == "1") FAIL() << tool << " is missing";
        GTEST_SKIP() << "needs " << tool;
    }
    SoundServer server;
    ASSERT_TRUE(server.start());
    Bells bells;
    ASSERT_TRUE(bells.start());

    RealProgram p;
    p.writeSettings(
        "[Alarm0]\nMin=0\nSec=1\nChk=1\n[Alarm1]\nMin=0\nSec=3\nChk=1\n"
        "[Alarm2]\nMin=0\nSec=5\nChk=1\n[Alarm3]\nMin=0\nSec=7\nChk=1\n");
    ASSERT_TRUE(p.launch(QStringLiteral("run_program \"$PROGRAM\""), server.clientEnvironment()));
    ASSERT_TRUE(p.waitForMainWindow());
    const QString main = p.window();
    RealProgram::click(main, kStartX, kStartY);
    auto shows = [&](const char* count) {
        return RealProgram::waitFor(
            [&] { return RealProgram::title(main) == QString::fromLatin1(count) + " - Tocalet"; },
            4000);
    };

    ASSERT_TRUE(shows("00:01"));
    EXPECT_TRUE(RealProgram::waitFor([&] { return server.streams() == 1; }, 2000))
        << "the first alarm did not play";
    const int bellsBefore = bells.count();
    server.kill();

    ASSERT_TRUE(shows("00:03")) << "the count stopped after the server went";
    EXPECT_TRUE(RealProgram::waitFor([&] { return bells.count() > bellsBefore; }, 2000))
        << "no beep while the server was gone";

    ASSERT_TRUE(server.start());
    const int bellsAfterRestart = bells.count();
    ASSERT_TRUE(shows("00:05")) << "the count stopped after the server came back";
    // A fresh server: whatever sounded, the alarm was not silent.
    EXPECT_TRUE(RealProgram::waitFor(
        [&] { return server.streams() > 0 || bells.count() > bellsAfterRestart; }, 2000))
        << "the alarm after the server came back was silent";
    const int heardBeforeLast = server.streams() + bells.count();
    ASSERT_TRUE(shows("00:07"));
    EXPECT_TRUE(RealProgram::waitFor(
        [&] { return server.streams() + bells.count() > heardBeforeLast; }, 2000))
        << "the last alarm was silent";
    std::printf("after the server came back: %d new streams, %d beeps\n", server.streams(),
                bells.count() - bellsAfterRestart);

    RealProgram::closeWindow(main);
    EXPECT_EQ(p.waitForExit(15000), std::optional<int>(0)) << "the program did not end cleanly";
}

}  // namespace
