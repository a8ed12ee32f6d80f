// The count must not move when someone sets the system clock. The program counts on the boot
// clock; these tests move the clocks for real and look. libfaketime shifts the wall clock of one
// process, but by default it shifts the boot and monotonic clocks with it, which would prove
// nothing: FAKETIME_DONT_FAKE_MONOTONIC=1 leaves both alone (the probe shows that it does). A
// time namespace does the opposite: it moves the boot clock and leaves the wall clock.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <vector>

#include "support/ReliabilityProgram.h"

namespace {

constexpr char kLibFaketime[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
constexpr int kStartX = 76;
constexpr int kStartY = 12;

struct Sample {
    double real = 0;
    double boot = 0;
};

std::vector<Sample> parse(const QByteArray& out) {
    std::vector<Sample> samples;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() == 2) samples.push_back({f[0].toDouble(), f[1].toDouble()});
    }
    return samples;
}

// The offset file that libfaketime reads again at every clock read.
class FakeOffset {
public:
    explicit FakeOffset(const QString& path) : path_(path) { set("+0"); }
    void set(const char* offset) {
        QFile f(path_ + ".new");
        f.open(QIODevice::WriteOnly);
        f.write(offset);
        f.close();
        QFile::remove(path_);
        QFile::rename(path_ + ".new", path_);
    }
    QStringList environment() const {
        return {QStringLiteral("LD_PRELOAD=") + kLibFaketime, "FAKETIME_TIMESTAMP_FILE=" + path_,
                QStringLiteral("FAKETIME_NO_CACHE=1"),
                QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC=1"),
                // The sanitizers' runtime wants to be the first library; libfaketime comes first.
                QStringLiteral("ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0")};
    }

private:
    QString path_;
};

QByteArray probe(const QStringList& prefix, const QStringList& env = {}, int count = 1) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const QString& kv : env) e.insert(kv.section('=', 0, 0), kv.section('=', 1));
    p.setProcessEnvironment(e);
    QStringList args = prefix;
    args << QStringLiteral(CLOCK_PROBE) << QString::number(count);
    p.start(args.takeFirst(), args);
    p.waitForFinished(20000);
    return p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray();
}

TEST(ReliabilityClock, ATimeNamespaceMovesTheBootClockAndOnlyTheBootClock) {
    const auto here = parse(probe({}));
    const auto bootDay = parse(probe({"unshare", "--time", "--boottime", "86400"}));
    const auto monoDay = parse(probe({"unshare", "--time", "--monotonic", "86400"}));
    ASSERT_EQ(here.size(), 1u);
    if (bootDay.empty() || monoDay.empty()) GTEST_SKIP() << "no time namespaces here";
    EXPECT_NEAR(bootDay[0].boot - here[0].boot, 86'400'000.0, 5000.0);
    EXPECT_NEAR(monoDay[0].boot - here[0].boot, 0.0, 5000.0) << "BootClock follows CLOCK_MONOTONIC";
    EXPECT_NEAR(bootDay[0].real - here[0].real, 0.0, 5000.0);
}

class ReliabilityFaketime : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFile::exists(QString::fromLatin1(kLibFaketime)))
            GTEST_SKIP() << "libfaketime is missing (Debian package faketime)";
    }
    QTemporaryDir dir;
    FakeOffset offset{dir.filePath(QStringLiteral("offset"))};
};

TEST_F(ReliabilityFaketime, TheWallClockJumpsAndTheBootClockDoesNot) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const QString& kv : offset.environment())
        e.insert(kv.section('=', 0, 0), kv.section('=', 1));
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(CLOCK_PROBE), {"30", "50"});
    ASSERT_TRUE(p.waitForStarted());
    QTest::qWait(500);
    offset.set("-3600");
    QTest::qWait(500);
    offset.set("+3600");
    ASSERT_TRUE(p.waitForFinished(10000));
    const auto s = parse(p.readAllStandardOutput());
    ASSERT_EQ(s.size(), 30u);
    int back = 0, forward = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
        const double real = s[i].real - s[i - 1].real;
        if (real < -3'500'000) ++back;
        if (real > 7'100'000) ++forward;
        EXPECT_GT(s[i].boot - s[i - 1].boot, 40.0);
        EXPECT_LT(s[i].boot - s[i - 1].boot, 500.0);
    }
    EXPECT_EQ(back, 1) << "the wall clock was not set back";
    EXPECT_EQ(forward, 1) << "the wall clock was not set forward";
}

TEST_F(ReliabilityFaketime, SettingTheClockWhileCountingDoesNotMoveTheCount) {
    RELIABILITY_REQUIRE_DISPLAY();
    FaultedProgram p;
    ASSERT_TRUE(p.start(QStringLiteral("run_program \"$PROGRAM\""), offset.environment()));
    const auto main = FaultedProgram::waitFor([&] { return p.mainWindow(); }, 15000);
    ASSERT_TRUE(main.has_value());
    QTest::qWait(150);
    FaultedProgram::click(*main, kStartX, kStartY);
    QElapsedTimer running;
    running.start();
    ASSERT_TRUE(FaultedProgram::waitFor(
        [&] { return FaultedProgram::title(*main) == QStringLiteral("00:01 - Tocalet"); }, 3000));
    offset.set("-3600");
    QTest::qWait(1200);
    offset.set("+7200");
    QTest::qWait(1200);
    // Read between ticks, a quarter second after one: the count is the time since Start.
    const QString title = FaultedProgram::title(*main);
    const qint64 ms = running.elapsed();
    const QString expected =
        QStringLiteral("00:%1 - Tocalet").arg(ms / 1000, 2, 10, QLatin1Char('0'));
    const QString before =
        QStringLiteral("00:%1 - Tocalet").arg(ms / 1000 - 1, 2, 10, QLatin1Char('0'));
    EXPECT_TRUE(title == expected || title == before)
        << title.toStdString() << " after " << ms << " ms of counting";
    FaultedProgram::closeByWindowManager(*main);
    EXPECT_EQ(p.waitForExit(10000), std::optional<int>(0));
}

}  // namespace
