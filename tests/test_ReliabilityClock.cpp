// The count must not move when someone sets the system clock. The program counts on the boot
// clock; these tests move the clocks for real and look. libfaketime shifts the wall clock of one
// process, but by default it shifts the boot and monotonic clocks with it, which would prove
// nothing: FAKETIME_DONT_FAKE_MONOTONIC=1 leaves both alone (the probe shows that it does). A
// time namespace does the opposite: it moves the boot clock and leaves the wall clock.
#include <gtest/gtest.h>
#include <signal.h>

#include <QColor>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <vector>

#include "support/RealProgram.h"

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
    QStringList args = prefix;
    args << QStringLiteral(CLOCK_PROBE) << QString::number(count);
    support::ChildOptions options;
    options.env = support::environmentWith(env);
    options.timeoutMs = 20000;
    const support::ChildRun run = support::runChild(args.takeFirst(), args, options);
    return run.exitCode == 0 ? run.output : QByteArray();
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
    p.setProcessEnvironment(support::environmentWith(offset.environment()));
    p.start(QStringLiteral(CLOCK_PROBE), {"30", "50"});
    ASSERT_TRUE(p.waitForStarted());
    // Each jump comes after some samples of its own.
    QByteArray out;
    auto samplesReach = [&](int n) {
        return RealProgram::waitFor(
            [&] {
                out += p.readAllStandardOutput();
                return out.count('\n') >= n;
            },
            5000);
    };
    ASSERT_TRUE(samplesReach(8));
    offset.set("-3600");
    ASSERT_TRUE(samplesReach(16));
    offset.set("+3600");
    ASSERT_TRUE(p.waitForFinished(10000));
    out += p.readAllStandardOutput();
    const auto s = parse(out);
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
    REQUIRE_DISPLAY();
    RealProgram p;
    ASSERT_TRUE(p.launch(QStringLiteral("run_program \"$PROGRAM\""), offset.environment()));
    ASSERT_TRUE(p.waitForMainWindow());
    // Started before the click, so that the count can only be behind it, never ahead.
    QElapsedTimer running;
    running.start();
    p.click(kStartX, kStartY);
    ASSERT_TRUE(
        RealProgram::waitFor([&] { return p.title() == QStringLiteral("00:01 - Tocalet"); }, 3000));
    // After each jump the count must show a new second before the next.
    auto nextSecond = [&] {
        const QString shown = p.title();
        return RealProgram::waitFor([&] { return p.title() != shown; }, 3000);
    };
    // Not by whole hours: the count shows minutes and seconds, and would hide those.
    offset.set("-1800");
    ASSERT_TRUE(nextSecond()) << "the count stopped after the clock was set back";
    offset.set("+2700");
    ASSERT_TRUE(nextSecond()) << "the count stopped after the clock was set forward";
    ASSERT_TRUE(nextSecond());
    // Read just after a new second showed: the count is the time since Start.
    const QString title = p.title();
    const qint64 ms = running.elapsed();
    const QString expected =
        QStringLiteral("00:%1 - Tocalet").arg(ms / 1000, 2, 10, QLatin1Char('0'));
    const QString before =
        QStringLiteral("00:%1 - Tocalet").arg(ms / 1000 - 1, 2, 10, QLatin1Char('0'));
    EXPECT_TRUE(title == expected || title == before)
        << title.toStdString() << " after " << ms << " ms of counting";
    RealProgram::closeWindow(p.window());
    EXPECT_EQ(p.waitForExit(10000), std::optional<int>(0));
}

// The colour of one pixel of a window, as the X server has it.
QColor pixel(const QString& window, int x, int y) {
    const QString out =
        RealProgram::run(QStringLiteral("import"),
                         {"-window", window, "-crop", QStringLiteral("1x1+%1+%2").arg(x).arg(y),
                          "-depth", "8", "txt:-"});
    static const QRegularExpression hex(QStringLiteral("#([0-9A-Fa-f]{6})"));
    const auto m = hex.match(out);
    return m.hasMatch() ? QColor(QLatin1Char('#') + m.captured(1)) : QColor();
}

// A stopped process gets no ticks; when it goes on, the boot clock has counted the time it was
// stopped, and its first tick jumps over the seconds in between. An alarm among them fires then:
// the bar, full at the only alarm, takes the slot's colour.
TEST(ReliabilityStall, AnAlarmPassedWhileTheProgramWasStoppedFiresWhenItGoesOn) {
    REQUIRE_DISPLAY();
    RealProgram p;
    p.writeSettings("[Alarm0]\r\nMin=0\r\nSec=3\r\nChk=0\r\n");
    ASSERT_TRUE(p.start());
    p.click(kStartX, kStartY);
    ASSERT_TRUE(
        RealProgram::waitFor([&] { return p.title() == QStringLiteral("00:01 - Tocalet"); }, 3000));
    ASSERT_EQ(::kill(static_cast<pid_t>(p.pid()), SIGSTOP), 0);
    // Time must pass for the fault: three seconds, so that 00:03 is skipped for certain.
    QTest::qWait(3500);
    ASSERT_EQ(::kill(static_cast<pid_t>(p.pid()), SIGCONT), 0);
    // The bar's left end, inside its edge.
    constexpr int kBarX = 5;
    constexpr int kBarY = 34;
    const QColor olive(128, 128, 0);
    EXPECT_TRUE(
        RealProgram::waitFor([&] { return pixel(p.window(), kBarX, kBarY) == olive; }, 5000))
        << "the bar is " << pixel(p.window(), kBarX, kBarY).name().toStdString() << " at "
        << p.title().toStdString();
    RealProgram::closeWindow(p.window());
    EXPECT_EQ(p.waitForExit(10000), std::optional<int>(0));
}

}  // namespace
