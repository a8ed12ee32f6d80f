// The sound server dying and coming back while the real program counts and rings: a sound
// server of the test's own is killed and started again between alarms. Plays are seen as new
// streams on the server, beeps as bells on the X server. And the X server going away while a
// sound plays.
#include <gtest/gtest.h>
#include <signal.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "support/PrivateDisplay.h"
#include "support/RealProgram.h"
#include "support/Watches.h"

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

    // Hangs as a server does that stops answering: its socket still takes connections.
    void pause() { send(SIGSTOP); }
    void resume() { send(SIGCONT); }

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
    void send(int sig) {
        if (server_.state() == QProcess::Running)
            ::kill(static_cast<pid_t>(server_.processId()), sig);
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

// An X server of the test's own, with openbox, that the test can take away.
using support::PrivateDisplay;

// The real program, counting, with a sound server of the test's own and a watch on the bell.
class ProgramWithServer : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        for (const char* tool : {"pulseaudio", "pactl"}) {
            if (!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) continue;
            if (qEnvironmentVariable("TOCALET_REQUIRE_AUDIO") == "1")
                FAIL() << tool << " is missing";
            GTEST_SKIP() << "needs " << tool;
        }
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(bells.start(QStringLiteral(BELL_WATCH)));
    }

    // Starts the program with these settings and its count.
    void start(const QByteArray& settings) {
        p.writeSettings(settings);
        ASSERT_TRUE(p.launch(QStringLiteral("run_program \"$PROGRAM\""), programEnvironment()));
        ASSERT_TRUE(p.waitForMainWindow());
        main = p.window();
        RealProgram::click(main, kStartX, kStartY);
    }

    QStringList programEnvironment() const {
        QStringList env = server.clientEnvironment();
        // Under the sanitizers the leak checker runs at the program's end, and a leak is an exit
        // code other than the one expected.
        if (TOCALET_SANITIZED)
            env << QStringLiteral("ASAN_OPTIONS=detect_leaks=1")
                << QStringLiteral("LSAN_OPTIONS=suppressions=" LSAN_SUPPRESSIONS
                                  ":print_suppressions=0");
        return env;
    }

    // Each second must show within a few of the one before: a blocked UI thread shows none.
    bool counts(int from, int to) {
        for (int s = from; s <= to; ++s) {
            if (!RealProgram::waitFor([&] { return support::titleSeconds(main) >= s; }, 4000)) {
                ADD_FAILURE() << "the count froze at \"" << RealProgram::title(main).toStdString()
                              << "\" on its way to " << s << " s";
                return false;
            }
        }
        return true;
    }

    // True when a bell rings, within a few seconds, after `before` bells.
    bool rings(int before) {
        return RealProgram::waitFor([&] { return bells.count() > before; }, 4000);
    }

    // Waits until `heard` holds or the count reaches `second`, when the next alarm fires; true
    // when `heard` held first.
    template <class F>
    bool heardBefore(int second, F&& heard) {
        const bool ended = RealProgram::waitFor(
            [&] { return heard() || support::titleSeconds(main) >= second; }, (second + 10) * 1000);
        return ended && heard();
    }

    // True when the next `second` brings a new stream and no bell. The previous second is the
    // base, so that a stream which a start given up on opens once the server answers again is
    // not taken for this one.
    bool playsAt(int second) {
        if (!counts(second - 1, second - 1)) return false;
        const int streams = server.streams();
        const int before = bells.count();
        if (!counts(second, second)) return false;
        const bool played = RealProgram::waitFor([&] { return server.streams() > streams; }, 4000);
        EXPECT_EQ(bells.count(), before) << "it beeped at " << second << " s";
        return played;
    }

    SoundServer server;
    support::BellWatch bells;
    RealProgram p;
    QString main;
};

using ReliabilitySound = ProgramWithServer;

// Each alarm is waited for until the next one fires, not for a time: the program's own limits
// (2 s for a start, 3 s for Qt to connect to the server again) are seconds too.
TEST_F(ReliabilitySound, TheServerGoingAndComingBackNeitherHangsNorCrashesAndBeepsMeanwhile) {
    start(
        "[Alarm0]\nMin=0\nSec=1\nChk=1\n[Alarm1]\nMin=0\nSec=3\nChk=1\n"
        "[Alarm2]\nMin=0\nSec=6\nChk=1\n[Alarm3]\nMin=0\nSec=15\nChk=1\n");
    ASSERT_TRUE(counts(1, 1));
    ASSERT_TRUE(heardBefore(3, [&] { return server.streams() == 1; }))
        << "the first alarm did not play";
    const int bellsBefore = bells.count();
    server.kill();

    ASSERT_TRUE(counts(2, 3)) << "the count stopped after the server went";
    EXPECT_TRUE(heardBefore(6, [&] { return bells.count() > bellsBefore; }))
        << "no beep while the server was gone";

    ASSERT_TRUE(server.start());
    const int back = support::titleSeconds(main);
    const int bellsAfterRestart = bells.count();
    ASSERT_TRUE(counts(back, 6)) << "the count stopped after the server came back";
    // Qt may not have connected to the fresh server yet: whatever sounded, it was not silent.
    EXPECT_TRUE(heardBefore(15, [&] {
        return server.streams() > 0 || bells.count() > bellsAfterRestart;
    })) << "the alarm after the server came back was silent";
    // Qt tries again every 3 s; two tries on a server that answers are plenty.
    ASSERT_LE(back, 15 - 6) << "the server came back too late to tell what the last alarm heard";
    ASSERT_TRUE(counts(7, 13));
    EXPECT_TRUE(playsAt(15)) << "the last alarm did not play on the server that came back";
    std::printf("after the server came back at 00:%02d: %d new streams, %d beeps\n", back,
                server.streams(), bells.count() - bellsAfterRestart);

    RealProgram::closeWindow(main);
    EXPECT_EQ(p.waitForExit(15000), std::optional<int>(0)) << "the program did not end cleanly";
}

// A server that dies and is at once started again: Qt connects to it only some seconds later,
// and an alarm before then has no output to play on: it rings instead.
TEST_F(ReliabilitySound, AnAlarmBeforeQtConnectsToTheServerAgainIsNotSilent) {
    start("[Alarm0]\nMin=0\nSec=1\nChk=1\n[Alarm1]\nMin=0\nSec=3\nChk=1\n");
    ASSERT_TRUE(counts(1, 1));
    ASSERT_TRUE(heardBefore(3, [&] { return server.streams() == 1; }))
        << "the first alarm did not play";
    server.kill();
    ASSERT_TRUE(server.start());
    const int back = support::titleSeconds(main);
    const int bellsBefore = bells.count();

    ASSERT_TRUE(counts(back, 3));
    // With nothing after it, a silent alarm stays silent; a late bell shows too.
    EXPECT_TRUE(RealProgram::waitFor(
        [&] { return server.streams() > 0 || bells.count() > bellsBefore; }, 15000))
        << "the alarm at 00:03 was silent";
    std::printf("server back at 00:%02d; at 00:03: %d new streams, %d beeps\n", back,
                server.streams(), bells.count() - bellsBefore);

    RealProgram::closeWindow(main);
    EXPECT_EQ(p.waitForExit(15000), std::optional<int>(0)) << "the program did not end cleanly";
}

// Qt ends the program with status 1 at once when the X server goes, from inside its event loop.
// Qt Multimedia's clean-up at that exit, with the sound thread still playing, crashed the program
// in about half of the tries; several tries show it.
TEST_F(ReliabilitySound, TheXServerGoingWhileASoundPlaysEndsTheProgramWithStatus1) {
    int ended = 0;
    for (int attempt = 1; attempt <= 10 && ended < 5; ++attempt) {
        SCOPED_TRACE(attempt);
        PrivateDisplay display;
        ASSERT_TRUE(display.start());
        const ScopedDisplay on(display.name());
        RealProgram program;
        program.writeSettings("[Alarm0]\nMin=0\nSec=1\nChk=1\n");
        // Qt's exit leaves its windows and fonts as they are, which the leak checker would
        // report; under the sanitizers, an error of theirs must not pass for Qt's status 1.
        QStringList env = server.clientEnvironment();
        if (TOCALET_SANITIZED) env << QStringLiteral("ASAN_OPTIONS=detect_leaks=0:exitcode=86");
        ASSERT_TRUE(program.launch(QStringLiteral("run_program \"$PROGRAM\""), env));
        // On a busy machine a window mapped on a fresh display now and then never shows; that
        // try tells nothing, and another is made.
        const auto window = RealProgram::waitFor([&] { return program.mainWindow(); }, 15000);
        if (!window || !RealProgram::waitFor(
                           [&] { return RealProgram::frameExtents(*window).has_value(); }, 5000)) {
            std::printf("try %d: the window did not show\n", attempt);
            continue;
        }
        const int streams = server.streams();
        RealProgram::click(*window, kStartX, kStartY);
        ASSERT_TRUE(RealProgram::waitFor([&] { return server.streams() > streams; }, 10000))
            << "the alarm did not play";
        display.kill();
        const std::optional<int> status = program.waitForExit(15000);
        ++ended;
        // A write to the broken connection before Qt notices can end it by SIGPIPE instead.
        EXPECT_TRUE(status == 1 || status == 128 + SIGPIPE)
            << "it ended with " << (status ? std::to_string(*status) : std::string("nothing"));
    }
    EXPECT_EQ(ended, 5) << "too few tries got as far as the X server's going";
}

// A server that stops answering blocks every call into it: the window must go on counting and
// the alarms beep, and once it answers again the alarms play again.
class StoppedServer : public ProgramWithServer {
protected:
    void TearDown() override { server.resume(); }
};

TEST_F(StoppedServer, NeitherFreezesTheWindowNorSilencesTheAlarms) {
    start(
        "[Alarm0]\nMin=0\nSec=1\nChk=1\n[Alarm1]\nMin=0\nSec=4\nChk=1\n"
        "[Alarm2]\nMin=0\nSec=10\nChk=1\n[Alarm3]\nMin=0\nSec=13\nChk=1\n");
    ASSERT_TRUE(counts(1, 1));
    ASSERT_TRUE(RealProgram::waitFor([&] { return server.streams() == 1; }, 4000))
        << "the first alarm did not play";

    server.pause();
    const int bellsBeforeStop = bells.count();
    ASSERT_TRUE(counts(2, 7)) << "through the alarm at 00:04, with the server stopped";
    EXPECT_TRUE(rings(bellsBeforeStop)) << "the alarm at 00:04 neither played nor beeped";

    server.resume();
    EXPECT_TRUE(playsAt(10)) << "the alarm at 00:10, with the server answering again";

    // Ending while the server hangs: the sound thread may be blocked in it for good.
    server.pause();
    const int bellsBeforeSecondStop = bells.count();
    ASSERT_TRUE(counts(11, 14)) << "through the alarm at 00:13, with the server stopped again";
    EXPECT_TRUE(rings(bellsBeforeSecondStop)) << "the alarm at 00:13 neither played nor beeped";
    RealProgram::closeWindow(main);
    EXPECT_EQ(p.waitForExit(20000), std::optional<int>(0))
        << "the program did not end cleanly with the server stopped";
}

// The first sound loads Qt Multimedia, which asks the server for its outputs.
TEST_F(StoppedServer, BeforeTheFirstSoundNeitherFreezesTheWindowNorSilencesTheAlarm) {
    server.pause();
    start("[Alarm0]\nMin=0\nSec=2\nChk=1\n[Alarm1]\nMin=0\nSec=8\nChk=1\n");
    const int bellsBeforeAlarm = bells.count();
    ASSERT_TRUE(counts(1, 4)) << "through the alarm at 00:02, with the server stopped";
    EXPECT_TRUE(rings(bellsBeforeAlarm)) << "the alarm at 00:02 neither played nor beeped";

    server.resume();
    EXPECT_TRUE(playsAt(8)) << "the alarm at 00:08, with the server answering again";
    RealProgram::closeWindow(main);
    EXPECT_EQ(p.waitForExit(20000), std::optional<int>(0)) << "the program did not end cleanly";
}

}  // namespace
