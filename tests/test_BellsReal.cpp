// The real program ringing each slot's bell count: heard on a sound server of the test's own (a
// null sink, recorded from its monitor), and as X bells where no sound server answers.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "support/RealProgram.h"
#include "support/Recording.h"
#include "support/SoundServer.h"
#include "support/Watches.h"

namespace {

constexpr int kStartX = 76;
constexpr int kStartY = 12;

// Streams that the sound server has opened for players since the watch began: one for each
// play of the sound.
class StreamWatch {
public:
    bool start() {
        events_.start(QStringLiteral("pactl"), {"subscribe"});
        return events_.waitForStarted(3000);
    }
    ~StreamWatch() {
        events_.kill();
        events_.waitForFinished(1000);
    }
    int streams() {
        log_ += events_.readAllStandardOutput();
        return static_cast<int>(log_.count("Event 'new' on sink-input"));
    }

private:
    QProcess events_;
    QByteArray log_;
};

class BellsReal : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        ASSERT_TRUE(dir_.isValid());
    }

    bool needsSink() {
        sink_ = support::ownSoundSink();
        if (!sink_.isEmpty()) return true;
        if (qEnvironmentVariable("TOCALET_REQUIRE_AUDIO") == "1")
            ADD_FAILURE() << "no test sound server: "
                          << support::soundServerFailure().toStdString();
        return false;
    }

    // Starts the program with these settings and starts its count.
    void start(const QByteArray& settings, const QStringList& env = {}) {
        p_.writeSettings(settings);
        ASSERT_TRUE(p_.start(env));
        main_ = p_.window();
        RealProgram::click(main_, kStartX, kStartY);
    }

    bool counted(int seconds) {
        const bool shown =
            RealProgram::waitFor([&] { return support::titleSeconds(main_) >= seconds; }, 30000);
        EXPECT_TRUE(shown) << "the count stopped at \"" << RealProgram::title(main_).toStdString()
                           << "\" on its way to " << seconds << " s";
        return shown;
    }

    void end() {
        RealProgram::closeWindow(main_);
        EXPECT_EQ(p_.waitForExit(15000), std::optional<int>(0)) << "the program did not end";
    }

    QString recordingFile() const { return dir_.filePath(QStringLiteral("recording.wav")); }

    QTemporaryDir dir_;
    QString sink_;
    RealProgram p_;
    QString main_;
};

TEST_F(BellsReal, TwoAndThreeBellSlotsAreHeardAsTwoAndThreeWholeBellsInTurn) {
    if (!needsSink()) GTEST_SKIP() << "no test sound server (pulseaudio)";
    StreamWatch watch;
    ASSERT_TRUE(watch.start());
    support::SinkRecording recording(sink_, recordingFile());
    ASSERT_TRUE(recording.start());

    start(
        "[Alarm0]\r\nMin=0\r\nSec=1\r\nChk=1\r\nBells=2\r\n\r\n"
        "[Alarm1]\r\nMin=0\r\nSec=11\r\nChk=1\r\nBells=3\r\n\r\n");
    ASSERT_TRUE(counted(11));
    EXPECT_TRUE(RealProgram::waitFor([&] { return watch.streams() >= 5; }, 20000))
        << watch.streams() << " plays";
    QTest::qWait(2200);  // the last bell rings to its end
    end();
    const auto bursts = support::soundBursts(recording.stop());
    EXPECT_EQ(watch.streams(), 5);

    const std::string heard = support::describe(bursts);
    ASSERT_EQ(bursts.size(), 5u) << heard;
    // The 10 s between the alarms, against about 4 s of bells for the first.
    std::vector<int> perAlarm(2, 0);
    for (std::size_t n = 0; n < bursts.size(); ++n) {
        SCOPED_TRACE("bell " + std::to_string(n + 1) + " of " + heard);
        ++perAlarm[bursts[n].start - bursts[0].start < 6.0 ? 0 : 1];
        EXPECT_GT(bursts[n].length(), 1.2) << "a whole bell";
        EXPECT_LT(bursts[n].length(), 1.6) << "a bell, not two run together";
        if (n > 0) {
            EXPECT_GT(bursts[n].start - bursts[n - 1].end, 0.3) << "heard apart";
        }
    }
    EXPECT_EQ(perAlarm, (std::vector<int>{2, 3})) << heard;
}

TEST_F(BellsReal, ANewerAlarmCutsTheBellsStillToCome) {
    if (!needsSink()) GTEST_SKIP() << "no test sound server (pulseaudio)";
    StreamWatch watch;
    ASSERT_TRUE(watch.start());
    support::SinkRecording recording(sink_, recordingFile());
    ASSERT_TRUE(recording.start());

    // The second alarm fires while the first of three bells still rings.
    start(
        "[Alarm0]\r\nMin=0\r\nSec=1\r\nChk=1\r\nBells=3\r\n\r\n"
        "[Alarm1]\r\nMin=0\r\nSec=2\r\nChk=1\r\n\r\n");
    ASSERT_TRUE(counted(2));
    EXPECT_TRUE(RealProgram::waitFor([&] { return watch.streams() >= 2; }, 10000));
    // Time for the two bells that were to follow; each would come within a second.
    ASSERT_TRUE(counted(7));
    end();
    const auto bursts = support::soundBursts(recording.stop());

    EXPECT_EQ(watch.streams(), 2) << "the first bell and the second alarm's";
    const std::string heard = support::describe(bursts);
    // The first bell, most likely cut off by the second alarm's, which rings whole; no more.
    ASSERT_FALSE(bursts.empty());
    EXPECT_LE(bursts.size(), 2u) << heard;
    EXPECT_GT(bursts.back().length(), 1.2) << heard;
    double sounded = 0;
    for (const support::Burst& b : bursts) sounded += b.length();
    EXPECT_LT(sounded, 3.5) << "at most two bells' worth: " << heard;
}

TEST_F(BellsReal, WithoutASoundServerTheXBellRingsAsOftenAsTheBellCount) {
    support::BellWatch bells;
    ASSERT_TRUE(bells.start(QStringLiteral(BELL_WATCH)));
    QDir(dir_.path()).mkdir(QStringLiteral("runtime"));
    const QString runtime = dir_.filePath(QStringLiteral("runtime"));
    start(
        "[Alarm0]\r\nMin=0\r\nSec=1\r\nChk=1\r\nBells=3\r\n\r\n"
        "[Alarm1]\r\nMin=0\r\nSec=6\r\nChk=1\r\nBells=2\r\n\r\n",
        {"XDG_RUNTIME_DIR=" + runtime, "PULSE_SERVER=unix:" + runtime + "/pulse/native",
         "PULSE_COOKIE=" + dir_.filePath(QStringLiteral("cookie"))});

    EXPECT_TRUE(RealProgram::waitFor([&] { return bells.count() >= 3; }, 15000))
        << bells.count() << " bells for the first alarm";
    ASSERT_TRUE(counted(5));
    EXPECT_EQ(bells.count(), 3) << "three for the first alarm, and no more";
    EXPECT_TRUE(RealProgram::waitFor([&] { return bells.count() >= 5; }, 15000))
        << bells.count() << " bells in all";
    ASSERT_TRUE(counted(9));
    EXPECT_EQ(bells.count(), 5) << "two for the second alarm, and no more";
    end();
}

}  // namespace
