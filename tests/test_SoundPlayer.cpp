#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/SoundPlayer.h"
#include "support/ChildTest.h"
#include "support/Recording.h"
#include "support/SoundServer.h"

namespace {

using Played = std::vector<std::string>;

std::string exePath() { return QCoreApplication::applicationFilePath().toStdString(); }

std::string besideExe(const char* name) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(name).toStdString();
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    return support::waitFor(done, timeoutMs, 10);
}

// One figure from sox's "stat" report of file after the given effects; -1 when sox fails.
double soxStat(const QString& file, const QStringList& effects, const QString& figure) {
    const support::ChildRun sox =
        support::runChild("sox", QStringList{file, "-n"} + effects + QStringList{"stat"});
    if (sox.exitCode != 0) return -1;
    const QString report = QString::fromUtf8(sox.errors);
    const QRegularExpression line("^" + QRegularExpression::escape(figure) + ":\\s*([0-9.]+)",
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(report);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

const QStringList kTrimLeadingQuiet{"silence", "1", "0.005", "-45d"};

// Seconds of recording before the first sound.
double onset(const QString& file) {
    return soxStat(file, {}, "Length (seconds)") -
           soxStat(file, kTrimLeadingQuiet, "Length (seconds)");
}

// Seconds from the first sound to the end of the last.
double loudSpan(const QString& file) {
    return soxStat(file, kTrimLeadingQuiet + QStringList{"reverse"} + kTrimLeadingQuiet,
                   "Length (seconds)");
}

// RMS amplitude of the recording from `from` seconds after the first sound, for `length`.
double rmsAfterOnset(const QString& file, double from, double length) {
    return soxStat(
        file,
        {"trim", QString::number(onset(file) + from, 'f', 3), QString::number(length, 'f', 3)},
        "RMS     amplitude");
}

// The sounds' RMS is 0.1 to 0.3 where they ring; a null sink records exact zeros in between.
constexpr double kLoud = 0.01;
constexpr double kQuiet = 0.002;

// Plays through the sound player while parecord records the test sink's monitor.
class SoundPlayerRecording : public ::testing::Test {
protected:
    void SetUp() override {
        sink_ = support::ownSoundSink();
        if (sink_.isEmpty()) {
            if (qEnvironmentVariable("TOCALET_REQUIRE_AUDIO") == "1")
                FAIL() << "no test sound server: " << support::soundServerFailure().toStdString();
            GTEST_SKIP() << "no test sound server: " << support::soundServerFailure().toStdString();
        }
        ASSERT_TRUE(dir_.isValid());
        player_.onPlay = [this](const std::string& file) { played_.push_back(file); };
    }

    // Records while plays() runs and for lengthMs from its start; returns the recording.
    QString record(const std::function<void()>& plays, int lengthMs) {
        const QString file = dir_.filePath("recording.wav");
        QProcess recorder;
        recorder.start("parecord", {"--latency-msec=20", "--device=" + sink_ + ".monitor",
                                    "--file-format=wav", file});
        EXPECT_TRUE(recorder.waitForStarted(5000)) << "parecord did not start";
        // It records once the server lists its stream; the silence before the sound is
        // measured away.
        const QString stream =
            QStringLiteral("application.process.id = \"%1\"").arg(recorder.processId());
        EXPECT_TRUE(waitUntil(
            [&] {
                return support::runTool("pactl", {"list", "source-outputs"}).contains(stream);
            },
            5000))
            << "parecord did not connect";
        EXPECT_EQ(recorder.state(), QProcess::Running) << recorder.readAllStandardError().data();

        QElapsedTimer clock;
        clock.start();
        plays();
        QTest::qWait(std::max(0, lengthMs - static_cast<int>(clock.elapsed())));

        recorder.terminate();
        EXPECT_TRUE(waitUntil([&] { return recorder.state() == QProcess::NotRunning; }, 5000));
        EXPECT_EQ(recorder.exitCode(), 0) << recorder.readAllStandardError().data();
        return file;
    }

    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    QString sink_;
    QTemporaryDir dir_;
    platform::SoundPlayer player_{exePath()};
    Played played_;
};

TEST_F(SoundPlayerRecording, PlaysTheChimesFoundBesideTheExecutable) {
    const QString rec = record([&] { player_.play("chimes.wav"); }, 2200);

    EXPECT_EQ(played_, Played{besideExe("chimes.wav")});
    EXPECT_GT(soxStat(rec, {}, "RMS     amplitude"), kLoud);
    const double span = loudSpan(rec);
    EXPECT_GT(span, 1.2);
    EXPECT_LT(span, 1.6);
    EXPECT_GT(rmsAfterOnset(rec, 0.8, 0.4), kLoud) << "the last note still rings";
}

QByteArray le16(unsigned v) {
    return QByteArray(1, static_cast<char>(v & 0xFF)) + QByteArray(1, static_cast<char>(v >> 8));
}
QByteArray le32(std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// A well-formed 32-bit float WAVE with a tone: it passes the header check, but the effect
// reports an error for it.
QByteArray floatWave() {
    QByteArray samples;
    for (int i = 0; i < 44100; ++i) {
        const float v = (i / 50) % 2 ? 0.5f : -0.5f;
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        samples += le32(bits);
    }
    const QByteArray fmt = le16(3) + le16(1) + le32(44100) + le32(44100 * 4) + le16(4) + le16(32);
    const QByteArray body =
        "WAVEfmt " + le32(fmt.size()) + fmt + "data" + le32(samples.size()) + samples;
    return "RIFF" + le32(body.size()) + body;
}

// A 16-bit WAVE of a square wave; its header says rate frames a second, whatever that is.
QByteArray pcmWave(std::uint32_t rate, unsigned channels, unsigned frames) {
    QByteArray samples;
    for (unsigned i = 0; i < frames * channels; ++i)
        samples += le16((i / channels / 50) % 2 ? 0x3000 : 0xD000);
    const unsigned align = channels * 2;
    const QByteArray fmt =
        le16(1) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(16);
    const QByteArray body =
        "WAVEfmt " + le32(fmt.size()) + fmt + "data" + le32(samples.size()) + samples;
    return "RIFF" + le32(body.size()) + body;
}

// A WAVE whose format chunk runs on for 16 KB past its 16 bytes. The header check skips the
// chunk by its size, as the format says; Qt's decoder skips only 16 KB of it and reads what
// follows as a chunk, here one that runs past the end of the file, so the effect reports an error.
// (With zeros in that place, Qt walks on to the data and plays it.)
QByteArray waveQtMisreads() {
    const QByteArray fmt = le16(1) + le16(1) + le32(8000) + le32(8000) + le16(1) + le16(8) +
                           QByteArray(16384, '\0') + "fake" + le32(0x7FFFFFFE) +
                           QByteArray(8, '\0');
    QByteArray samples;
    for (int i = 0; i < 8000; ++i) samples += static_cast<char>((i / 20) % 2 ? 0xC0 : 0x40);
    const QByteArray body =
        "WAVEfmt " + le32(fmt.size()) + fmt + "data" + le32(samples.size()) + samples;
    return "RIFF" + le32(body.size()) + body;
}

QByteArray squareWave8000() {
    QByteArray samples;
    for (int i = 0; i < 8000; ++i) samples += static_cast<char>((i / 20) % 2 ? 0xC0 : 0x40);
    return samples;
}

// A valid 8-bit WAVE of one second of a square wave, with a chunk of extra bytes of the given
// id between its format and its data. Qt's decoder skips a chunk of up to 16 KB; on a larger one
// it stays loading for ever, without an error.
QByteArray waveWithChunkBeforeData(const char* id, int extraBytes) {
    const QByteArray fmt = le16(1) + le16(1) + le32(8000) + le32(8000) + le16(1) + le16(8);
    const QByteArray samples = squareWave8000();
    const QByteArray body = "WAVEfmt " + le32(fmt.size()) + fmt + id + le32(extraBytes) +
                            QByteArray(extraBytes, 'x') + "data" + le32(samples.size()) + samples;
    return "RIFF" + le32(body.size()) + body;
}

// Like waveQtMisreads(), but what Qt reads as a chunk after the first 16 KB of the format chunk
// is a 20 000-byte one inside it, on which Qt's decoder stays loading for ever. The header check
// sees a long format chunk and the data after it.
QByteArray waveQtStallsOn() {
    const QByteArray fmt = le16(1) + le16(1) + le32(8000) + le32(8000) + le16(1) + le16(8) +
                           QByteArray(16384, '\0') + "JUNK" + le32(20000) + QByteArray(20000, 'x');
    const QByteArray samples = squareWave8000();
    const QByteArray body =
        "WAVEfmt " + le32(fmt.size()) + fmt + "data" + le32(samples.size()) + samples;
    return "RIFF" + le32(body.size()) + body;
}

void copyTo(const std::string& from, const std::string& to) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

TEST_F(SoundPlayerRecording, FallsBackToTheDefaultSound) {
    struct Case {
        const char* name;
        QString sound;
        Played expected;
    };
    const std::string fallback = besideExe("default.wav");
    const QString notWave = writeFile("x.wav", "this is not a sound, only its name says so\n");
    const QString floating = writeFile("float.wav", floatWave());
    QFile chimes(QString::fromStdString(besideExe("chimes.wav")));
    ASSERT_TRUE(chimes.open(QIODevice::ReadOnly));
    const QString cutShort = writeFile("cut.wav", chimes.read(chimes.size() / 2));
    const QString misread = writeFile("misread.wav", waveQtMisreads());
    const Case cases[] = {
        {"a bare name that is nowhere", "no-such-sound.wav", {fallback}},
        {"a path that does not exist", dir_.filePath("gone/y.wav"), {fallback}},
        {"a text file named x.wav", notWave, {fallback}},
        {"a float WAVE, which the decoder refuses", floating, {fallback}},
        {"a WAVE the effect fails to open", misread, {misread.toStdString(), fallback}},
        // The effect would wait for the rest for ever, and hang the next change of sound.
        {"a WAVE cut short", cutShort, {fallback}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        played_.clear();
        const QString rec = record([&] { player_.play(c.sound.toStdString()); }, 1200);

        EXPECT_EQ(played_, c.expected);
        EXPECT_GT(soxStat(rec, {}, "RMS     amplitude"), kLoud);
        // The two beeps, 0.26 s of sound; the chimes would ring for 1.4 s.
        const double span = loudSpan(rec);
        EXPECT_GT(span, 0.2);
        EXPECT_LT(span, 0.45);
        EXPECT_GT(rmsAfterOnset(rec, 0.17, 0.06), kLoud) << "the second beep";
    }
}

TEST_F(SoundPlayerRecording, AChunkTooLargeForQtToSkipPlaysTheDefault) {
    struct Case {
        const char* name;
        QByteArray bytes;
        bool plays;
    };
    const Case cases[] = {
        {"a 16 000-byte LIST chunk, which Qt skips", waveWithChunkBeforeData("LIST", 16000), true},
        {"a 17 000-byte LIST chunk", waveWithChunkBeforeData("LIST", 17000), false},
        {"a 64 KB JUNK chunk", waveWithChunkBeforeData("JUNK", 65536), false},
    };
    const std::string fallback = besideExe("default.wav");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        played_.clear();
        const std::string sound = writeFile("large-chunk.wav", c.bytes).toStdString();
        const QString rec = record([&] { player_.play(sound); }, 1500);

        EXPECT_GT(soxStat(rec, {}, "RMS     amplitude"), kLoud) << "not silence";
        const double span = loudSpan(rec);
        if (c.plays) {
            EXPECT_EQ(played_, Played{sound});
            EXPECT_GT(span, 0.6) << "its own second of sound";
            continue;
        }
        EXPECT_EQ(played_, Played{fallback});
        EXPECT_GT(span, 0.2) << "the beeps of the default sound";
        EXPECT_LT(span, 0.45);
        EXPECT_GT(rmsAfterOnset(rec, 0.17, 0.06), kLoud) << "the second beep";
    }
    // A file that Qt had left loading would have hung this change of sound.
    played_.clear();
    const QString rec = record([&] { player_.play("chimes.wav"); }, 2200);
    EXPECT_EQ(played_, Played{besideExe("chimes.wav")});
    EXPECT_GT(loudSpan(rec), 1.2);
}

TEST_F(SoundPlayerRecording, BeepsOnceWhenTheDefaultSoundFails) {
    // A program folder whose default.wav the effect cannot open.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("program"));
    const std::string brokenDefault =
        writeFile("program/default.wav", waveQtMisreads()).toStdString();
    platform::SoundPlayer player(dir_.filePath("program/tocalet").toStdString());
    Played played;
    player.onPlay = [&](const std::string& file) { played.push_back(file); };

    player.play("no-such-sound.wav");
    EXPECT_TRUE(waitUntil([&] { return played.size() == 2; }, 2000));
    QTest::qWait(200);
    EXPECT_EQ(played, (Played{brokenDefault, "beep"})) << "one fallback, no loop";

    player.play("no-such-sound.wav");
    EXPECT_TRUE(waitUntil([&] { return played.size() == 4; }, 2000)) << "it fails again";
    EXPECT_EQ(played, (Played{brokenDefault, "beep", brokenDefault, "beep"}));
}

// Qt takes every file name for UTF-8, but a folder may be named in Latin-1 bytes.
TEST_F(SoundPlayerRecording, PlaysASoundFromAFolderNamedInLatin1) {
    const std::string folder = QFile::encodeName(dir_.path()).toStdString() + "/caf\xe9";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    // QTemporaryDir cannot name what is inside it either.
    struct RemoveAll {
        std::string path;
        ~RemoveAll() { std::filesystem::remove_all(path); }
    } cleanup{folder};
    const std::string chimes = folder + "/chimes.wav";
    copyTo(besideExe("chimes.wav"), chimes);
    struct Case {
        const char* name;
        std::string sound;
    };
    const Case cases[] = {
        {"a chosen file", chimes},
        {"a bare name beside the program", "chimes.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::SoundPlayer player(folder + "/tocalet");
        Played played;
        player.onPlay = [&](const std::string& file) { played.push_back(file); };

        const QString rec = record([&] { player.play(c.sound); }, 2200);

        EXPECT_EQ(played, Played{chimes});
        const double span = loudSpan(rec);
        EXPECT_GT(span, 1.2) << "the chimes, not the beeps of the default sound";
        EXPECT_LT(span, 1.6);
    }
}

TEST_F(SoundPlayerRecording, BeepsWhenTheDefaultSoundIsNoWaveItPlays) {
    writeFile("default.wav", floatWave());
    platform::SoundPlayer player(dir_.filePath("tocalet").toStdString());
    Played played;
    player.onPlay = [&](const std::string& file) { played.push_back(file); };

    player.play("no-such-sound.wav");
    EXPECT_EQ(played, Played{"beep"});
}

TEST_F(SoundPlayerRecording, NewerPlayCutsTheOldOne) {
    const QString rec = record(
        [&] {
            player_.play("chimes.wav");
            // The sound thread tells when the effect has it.
            ASSERT_TRUE(waitUntil([&] { return played_.size() == 1; }, 5000));
            QTest::qWait(200);
            player_.play("default.wav");
        },
        2200);

    EXPECT_EQ(played_, (Played{besideExe("chimes.wav"), besideExe("default.wav")}));
    // 0.2 s of chimes, then the 0.26 s of the beeps, and nothing of the chimes after them.
    const double span = loudSpan(rec);
    EXPECT_GT(span, 0.35);
    EXPECT_LT(span, 1.0);
    const double afterBeeps = rmsAfterOnset(rec, 0.8, 0.4);
    EXPECT_GE(afterBeeps, 0.0) << "sox measured it";
    EXPECT_LT(afterBeeps, kQuiet);
}

TEST_F(SoundPlayerRecording, SameSoundAgainStartsOver) {
    const QString rec = record(
        [&] {
            player_.play("chimes.wav");
            ASSERT_TRUE(waitUntil([&] { return played_.size() == 1; }, 5000));
            QTest::qWait(700);
            player_.play("chimes.wav");
        },
        3000);

    EXPECT_EQ(played_, Played(2, besideExe("chimes.wav")));
    // 0.7 s of the first, then the whole of the second.
    EXPECT_GT(loudSpan(rec), 1.9);
    EXPECT_GT(rmsAfterOnset(rec, 1.6, 0.4), kLoud);
}

// The child tests below start with Qt's audio state untouched, each in a process that the
// test named in it prepares.
QProcessEnvironment environmentWithoutServer(const QString& runtimeDir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"PULSE_SERVER", "PULSE_RUNTIME_PATH", "DISPLAY"}) env.remove(name);
    env.insert("XDG_RUNTIME_DIR", runtimeDir);
    // libpulse would otherwise create a cookie in the user's home.
    env.insert("PULSE_COOKIE", runtimeDir + "/cookie");
    return env;
}

support::ChildRun runChild(const char* test, const QProcessEnvironment& env,
                           const QString& program = {}) {
    return support::runChildTest(QStringLiteral("SoundPlayerChild.") + test, env, 20000, program);
}

void expectCleanPass(const support::ChildRun& run) {
    EXPECT_TRUE(run.ended) << "the child hung:\n" << run.output.toStdString();
    EXPECT_TRUE(support::passedAlone(run)) << run.output.toStdString();
}

class BeepsWithoutAServerChild : public ::testing::Test {
    void TestBody() override {
        Played played;
        platform::SoundPlayer player(exePath());
        player.onPlay = [&](const std::string& file) { played.push_back(file); };

        // Only Qt can tell that a network server is not there: that answer comes from the
        // sound thread, so each play is waited for.
        for (const char* sound : {"chimes.wav", "no-such-sound.wav", "chimes.wav"}) {
            SCOPED_TRACE(sound);
            const std::size_t before = played.size();
            QElapsedTimer clock;
            clock.start();
            player.play(sound);
            EXPECT_LT(clock.elapsed(), 1000) << "play() returns at once";
            EXPECT_TRUE(waitUntil([&] { return played.size() > before; }, 5000));
        }

        EXPECT_EQ(played, Played(3, "beep"));
    }
};
[[maybe_unused]] const bool kBeepsWithoutAServer = support::registerChildTest<::testing::Test>(
    "SoundPlayerChild", "BeepsWithoutAServer", [] { return new BeepsWithoutAServerChild; });

// A unix socket file that nobody listens on, as a crashed server leaves behind.
bool makeStaleSocket(const QString& path) {
    sockaddr_un address{};
    const QByteArray name = QFile::encodeName(path);
    if (static_cast<std::size_t>(name.size()) >= sizeof(address.sun_path)) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), name.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// A local TCP port on which nothing listens.
int closedPort() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Without a server the effect would never play, and it would abort the process at exit.
TEST(SoundPlayerNoServer, BeepsAndExitsCleanly) {
    enum class Setup { EmptyRuntimeDir, StaleSocket, RefusingNetworkServer };
    struct Case {
        const char* name;
        Setup setup;
    };
    const Case cases[] = {
        {"no socket at all", Setup::EmptyRuntimeDir},
        {"a socket left by a dead server", Setup::StaleSocket},
        {"a network server that refuses", Setup::RefusingNetworkServer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir runtime;
        ASSERT_TRUE(runtime.isValid());
        ASSERT_TRUE(QFile::setPermissions(runtime.path(),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QProcessEnvironment env = environmentWithoutServer(runtime.path());
        if (c.setup == Setup::StaleSocket) {
            ASSERT_TRUE(QDir(runtime.path()).mkdir("pulse"));
            ASSERT_TRUE(makeStaleSocket(runtime.filePath("pulse/native")));
        } else if (c.setup == Setup::RefusingNetworkServer) {
            env.insert("PULSE_SERVER", QString("tcp:127.0.0.1:%1").arg(closedPort()));
        }
        expectCleanPass(runChild("BeepsWithoutAServer", env));
    }
}

class FollowsTheServerComingAndGoingChild : public ::testing::Test {
    void TestBody() override {
        Played played;
        platform::SoundPlayer player(exePath());
        player.onPlay = [&](const std::string& file) { played.push_back(file); };
        // The server "starts" and "stops" as its socket appears and goes where this process looks.
        const QString socket = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/pulse/native";

        player.play("chimes.wav");
        ASSERT_TRUE(waitUntil([&] { return played.size() == 1; }, 5000));
        ASSERT_TRUE(QFile::link(qEnvironmentVariable("TOCALET_SOUND_SERVER_SOCKET"), socket));
        player.play("chimes.wav");
        // The chimes ring for most of their length from when the sound thread has them.
        ASSERT_TRUE(waitUntil([&] { return played.size() == 2; }, 10000));
        QTest::qWait(1800);
        ASSERT_TRUE(QFile::remove(socket));
        player.play("chimes.wav");
        EXPECT_TRUE(waitUntil([&] { return played.size() == 3; }, 5000));

        EXPECT_EQ(played, (Played{"beep", besideExe("chimes.wav"), "beep"}));
    }
};
[[maybe_unused]] const bool kFollowsTheServerComingAndGoing =
    support::registerChildTest<::testing::Test>(
        "SoundPlayerChild", "FollowsTheServerComingAndGoing",
        [] { return new FollowsTheServerComingAndGoingChild; });

TEST_F(SoundPlayerRecording, FollowsTheServerComingAndGoing) {
    const auto sockets = platform::pulseServerSockets(platform::pulseEnvironmentFromProcess());
    ASSERT_TRUE(sockets && !sockets->empty()) << "the test server must be a local socket";
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    ASSERT_TRUE(QDir(runtime.path()).mkdir("pulse"));
    QProcessEnvironment env = environmentWithoutServer(runtime.path());
    env.insert("TOCALET_SOUND_SERVER_SOCKET", QString::fromStdString(sockets->front()));

    support::ChildRun run;
    const QString rec =
        record([&] { run = runChild("FollowsTheServerComingAndGoing", env); }, 2500);

    expectCleanPass(run);
    EXPECT_GT(loudSpan(rec), 1.2) << "the chimes sounded";
}

class PlaysTheDefaultForAHostileHeaderChild : public ::testing::Test {
    void TestBody() override {
        Played played;
        platform::SoundPlayer player(exePath());
        player.onPlay = [&](const std::string& file) { played.push_back(file); };
        player.play(qEnvironmentVariable("TOCALET_SOUND_FILE").toStdString());
        ASSERT_TRUE(waitUntil([&] { return !played.empty(); }, 5000));
        // Qt's fault strikes in a timer some time after the start.
        QTest::qWait(1000);
        EXPECT_EQ(played, Played{besideExe("default.wav")});
    }
};
[[maybe_unused]] const bool kPlaysTheDefaultForAHostileHeader =
    support::registerChildTest<::testing::Test>(
        "SoundPlayerChild", "PlaysTheDefaultForAHostileHeader",
        [] { return new PlaysTheDefaultForAHostileHeaderChild; });

// In a child, since a header that gets through kills the process.
TEST_F(SoundPlayerRecording, AHostileHeaderPlaysTheDefault) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"2 Hz: Qt divides by zero", pcmWave(2, 1, 4)},
        {"0xFFFFFFFF Hz: Qt plays nothing", pcmWave(0xFFFFFFFF, 1, 44100)},
        {"3000 channels: Qt plays nothing", pcmWave(44100, 3000, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TOCALET_SOUND_FILE", writeFile("hostile.wav", c.bytes));
        support::ChildRun run;
        const QString rec =
            record([&] { run = runChild("PlaysTheDefaultForAHostileHeader", env); }, 1500);

        expectCleanPass(run);
        const double span = loudSpan(rec);
        EXPECT_GT(span, 0.2) << "the beeps of the default sound";
        EXPECT_LT(span, 0.45);
        EXPECT_GT(rmsAfterOnset(rec, 0.17, 0.06), kLoud) << "the second beep";
    }
}

class BeepsWhenQtNeverLoadsChild : public ::testing::Test {
    void TestBody() override {
        Played played;
        platform::SoundPlayer player(exePath());
        player.onPlay = [&](const std::string& file) { played.push_back(file); };
        const std::string sound = qEnvironmentVariable("TOCALET_SOUND_FILE").toStdString();
        player.play(sound);
        EXPECT_TRUE(waitUntil([&] { return played.size() == 2; },
                              platform::SoundPlayer::kLoadingLimitMs +
                                  platform::SoundPlayer::kStartTimeoutMs + 10000));
        // Qt blocks the change to the default sound for good, so the bell rings instead.
        EXPECT_EQ(played, (Played{sound, "beep"}));
        player.play("chimes.wav");
        EXPECT_EQ(played, (Played{sound, "beep", "beep"})) << "the next alarm rings at once";
    }
};
[[maybe_unused]] const bool kBeepsWhenQtNeverLoads = support::registerChildTest<::testing::Test>(
    "SoundPlayerChild", "BeepsWhenQtNeverLoads", [] { return new BeepsWhenQtNeverLoadsChild; });

// In a child, since the sound thread stays blocked in Qt to the end of the process.
TEST_F(SoundPlayerRecording, AWaveQtNeverLoadsRingsTheBell) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TOCALET_SOUND_FILE", writeFile("stalls.wav", waveQtStallsOn()));
    expectCleanPass(runChild("BeepsWhenQtNeverLoads", env));
}

class BeepsWithoutItsModuleChild : public ::testing::Test {
    void TestBody() override {
        Played played;
        platform::SoundPlayer player(exePath());
        player.onPlay = [&](const std::string& file) { played.push_back(file); };
        player.play("chimes.wav");
        player.play("chimes.wav");
        EXPECT_EQ(played, Played(2, "beep"));
    }
};
[[maybe_unused]] const bool kBeepsWithoutItsModule = support::registerChildTest<::testing::Test>(
    "SoundPlayerChild", "BeepsWithoutItsModule", [] { return new BeepsWithoutItsModuleChild; });

// A copy of the program without the sound module beside it: a server is there, yet the alarms
// beep, and the reason is told once.
TEST_F(SoundPlayerRecording, WithoutItsModuleItBeeps) {
    QTemporaryDir copy;
    ASSERT_TRUE(copy.isValid());
    const QString program = copy.filePath("test_SoundPlayer");
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), program));
    ASSERT_TRUE(QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner));
    ASSERT_TRUE(
        QFile::copy(QString::fromStdString(besideExe("chimes.wav")), copy.filePath("chimes.wav")));

    const support::ChildRun run =
        runChild("BeepsWithoutItsModule", QProcessEnvironment::systemEnvironment(), program);

    expectCleanPass(run);
    const QByteArray told = "no sound module, so alarms beep: tocalet-sound.so not found";
    EXPECT_EQ(run.output.count(told), 1) << run.output.toStdString();
}

// Plays, with the sink recorded from before the first sound until `tailMs` after the last of
// `plays` starts has been told; gives the stretches of sound heard.
std::vector<support::Burst> heard(const QString& folder, const Played& played, std::size_t plays,
                                  int tailMs, const std::function<void()>& play) {
    support::SinkRecording recording(qEnvironmentVariable("TOCALET_PULSE_SINK"),
                                     QDir(folder).filePath("recording.wav"));
    if (!recording.start()) return {};
    play();
    // Each sound ends, and the next starts, on the sound thread's own time.
    EXPECT_TRUE(waitUntil([&] { return played.size() >= plays; }, 10000 * static_cast<int>(plays)))
        << played.size() << " of " << plays << " plays started";
    QTest::qWait(tailMs);
    return support::soundBursts(recording.stop());
}

TEST_F(SoundPlayerRecording, RingsAsOftenAsAskedEachAfterTheOneBeforeHasEnded) {
    struct Case {
        const char* name;
        std::string sound;
        int times;
        Played expected;
        double shortest, longest;  // of one sound as heard
    };
    const std::string chimes = besideExe("chimes.wav");
    const std::string fallback = besideExe("default.wav");
    const std::string misread = writeFile("misread.wav", waveQtMisreads()).toStdString();
    const Case cases[] = {
        {"two bells", "chimes.wav", 2, Played(2, chimes), 1.2, 1.6},
        {"three bells", "chimes.wav", 3, Played(3, chimes), 1.2, 1.6},
        // The two beeps of the default sound lie 0.04 s apart: one sound.
        {"a missing sound: the default, as often", "no-such-sound.wav", 3, Played(3, fallback), 0.2,
         0.45},
        {"a file that fails: the default for it and each repeat", misread, 2,
         Played{misread, fallback, fallback}, 0.2, 0.45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        played_.clear();
        const auto bursts = heard(dir_.path(), played_, c.expected.size(), 2200,
                                  [&] { player_.play(c.sound, c.times); });

        EXPECT_EQ(played_, c.expected);
        ASSERT_EQ(bursts.size(), static_cast<std::size_t>(c.times)) << support::describe(bursts);
        for (std::size_t n = 0; n < bursts.size(); ++n) {
            SCOPED_TRACE("sound " + std::to_string(n + 1) + ": " + support::describe(bursts));
            // Whole: neither cut off by the next nor running into it.
            EXPECT_GT(bursts[n].length(), c.shortest);
            EXPECT_LT(bursts[n].length(), c.longest);
            if (n > 0) {
                EXPECT_GT(bursts[n].start - bursts[n - 1].end, 0.3) << "a gap";
            }
        }
    }
}

TEST_F(SoundPlayerRecording, ANewerPlayCutsTheSoundAndTheRepeatsStillToCome) {
    const auto bursts = heard(dir_.path(), played_, 3, 4000, [&] {
        player_.play("chimes.wav", 3);
        ASSERT_TRUE(waitUntil([&] { return played_.size() == 2; }, 10000));
        QTest::qWait(200);
        player_.play("default.wav");
    });

    EXPECT_EQ(played_,
              (Played{besideExe("chimes.wav"), besideExe("chimes.wav"), besideExe("default.wav")}));
    // The first bell whole; then 0.2 s of the second, the beeps, and no third bell.
    ASSERT_EQ(bursts.size(), 2u) << support::describe(bursts);
    EXPECT_GT(bursts[0].length(), 1.2) << support::describe(bursts);
    EXPECT_GT(bursts[1].length(), 0.35) << support::describe(bursts);
    EXPECT_LT(bursts[1].length(), 1.0) << support::describe(bursts);
}

class BeepsAsOftenAsAskedWithoutAServerChild : public ::testing::Test {
    void TestBody() override {
        Played played;
        std::vector<qint64> times;
        QElapsedTimer clock;
        clock.start();
        platform::SoundPlayer player(exePath());
        player.onPlay = [&](const std::string& file) {
            played.push_back(file);
            times.push_back(clock.elapsed());
        };

        player.play("chimes.wav", 3);
        EXPECT_TRUE(waitUntil([&] { return played.size() == 3; }, 15000));
        QTest::qWait(3 * platform::SoundPlayer::kBeepRepeatMs);
        EXPECT_EQ(played, Played(3, "beep"));
        // A coarse timer may fire 5 % early.
        for (std::size_t n = 1; n < times.size(); ++n)
            EXPECT_GE(times[n] - times[n - 1], platform::SoundPlayer::kBeepRepeatMs * 9 / 10)
                << "beeps " << n << " and " << n + 1 << " are heard apart";

        // A newer play cuts off the beeps still to come.
        played.clear();
        player.play("chimes.wav", 3);
        EXPECT_TRUE(waitUntil([&] { return played.size() == 1; }, 5000));
        player.play("chimes.wav", 2);
        EXPECT_TRUE(waitUntil([&] { return played.size() == 3; }, 15000));
        QTest::qWait(3 * platform::SoundPlayer::kBeepRepeatMs);
        EXPECT_EQ(played, Played(3, "beep")) << "one of the first play, two of the newer";
    }
};
[[maybe_unused]] const bool kBeepsAsOftenAsAskedWithoutAServer =
    support::registerChildTest<::testing::Test>(
        "SoundPlayerChild", "BeepsAsOftenAsAskedWithoutAServer",
        [] { return new BeepsAsOftenAsAskedWithoutAServerChild; });

TEST(SoundPlayerNoServer, BeepsAsOftenAsTheSoundWouldPlay) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    ASSERT_TRUE(QFile::setPermissions(runtime.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    expectCleanPass(
        runChild("BeepsAsOftenAsAskedWithoutAServer", environmentWithoutServer(runtime.path())));
}

}  // namespace
