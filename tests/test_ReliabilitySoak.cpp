// A week of ticks through the real main window, with a clock that the test moves: four alarms an
// hour, since the count wraps every hour and they fire on its "MM:SS" text. Without the
// sanitizers the whole week runs and the resident memory must stay flat; under them a shorter
// run goes to a child process with the leak checker on, told in tests/lsan.supp which blocks
// Qt and fontconfig keep for the process's life, and a second child leaks on purpose to show
// that the checker would see a leak of ours.
#include <gtest/gtest.h>
#include <malloc.h>

#include <QTest>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "fakes/StripFixture.h"
#include "support/ChildTest.h"

namespace {

constexpr bool kSanitized = TOCALET_SANITIZED;
constexpr int kTicksPerHour = 7200;
constexpr int kWeekHours = 7 * 24;
constexpr int kAlarmsPerHour = 4;

long residentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

class Soak : public StripFixture {
protected:
    void SetUp() override {
        StripFixture::SetUp();
        writeSettings(
            "[Alarm0]\nMin=10\nSec=0\nChk=1\n[Alarm1]\nMin=20\nSec=0\nChk=1\n"
            "[Alarm2]\nMin=30\nSec=30\nChk=1\n[Alarm3]\nMin=59\nSec=59\nChk=1\n"
            "[Config]\nSound=bell.wav\n");
    }

    // Ticks every 500 ms for the given hours; samples the resident memory once a simulated
    // hour. The event loop runs once a simulated minute: a repaint after every tick would cost
    // the test minutes (Qt hands each one to its thread pool) and adds nothing that a repaint
    // of the same window a minute later does not.
    void run(int hours) {
        clock.setSeconds(kStartSeconds);
        auto& f = create();
        QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
        for (int h = 0; h < hours; ++h) {
            for (int t = 0; t < kTicksPerHour; ++t) {
                // Set, not added up: a sum of 1.2 million half seconds in days drifts.
                clock.setSeconds(kStartSeconds + 0.5 * static_cast<double>(++ticks));
                timer.fire();
                if (t % 120 == 0) QCoreApplication::processEvents();
            }
            // Freed memory that malloc keeps for reuse is not growth.
            ::malloc_trim(0);
            rss.push_back(residentKb());
        }
    }

    static constexpr double kStartSeconds = 3'888'000'000.0;  // day 45,000 of the day count
    long ticks = 0;
    std::vector<long> rss;
};

// Dropped through a volatile global, so that the compiler keeps the allocation.
char* volatile planted = nullptr;

TEST_F(Soak, AWeekFiresEveryAlarmOfEveryHourWithFlatMemory) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers' run soaks a shorter time in a child";
    const auto t0 = std::chrono::steady_clock::now();
    run(kWeekHours);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%d ticks in %.1f s, resident %ld kB after the first hour, %ld kB at the end\n",
                kWeekHours * kTicksPerHour, seconds, rss.front(), rss.back());

    EXPECT_EQ(sound.played.size(), static_cast<std::size_t>(kWeekHours * kAlarmsPerHour));
    EXPECT_EQ(form->ui.laCounter->text(), QStringLiteral("00:00"));
    // Everything the window ever shows has been shown within the first hour; what grows after
    // that grows with time. A byte a tick would be 1.2 MB by the end.
    EXPECT_LT(rss.back() - rss.front(), 1024) << "resident memory grew over the week";
    EXPECT_LT(rss.back() - rss[rss.size() / 2], 512)
        << "resident memory still grew in the second half";
}

// Half a day, and an hour with a planted leak, each run by the test below in a child process;
// the leak checker reports at the child's exit.
class HalfADayChild : public Soak {
    void TestBody() override {
        run(12);
        EXPECT_EQ(sound.played.size(), static_cast<std::size_t>(12 * kAlarmsPerHour));
    }
};
[[maybe_unused]] const bool kHalfADay =
    support::registerChildTest<Soak>("SoakChild", "HalfADay", [] { return new HalfADayChild; });

class PlantedLeakChild : public Soak {
    void TestBody() override {
        run(1);
        EXPECT_EQ(sound.played.size(), static_cast<std::size_t>(kAlarmsPerHour));
        planted = new char[4096];
        planted = nullptr;
    }
};
[[maybe_unused]] const bool kPlantedLeak = support::registerChildTest<Soak>(
    "SoakChild", "PlantedLeak", [] { return new PlantedLeakChild; });

support::ChildRun runChild(const char* test) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=1"));
    env.insert(QStringLiteral("LSAN_OPTIONS"),
               QStringLiteral("suppressions=%1:print_suppressions=0").arg(LSAN_SUPPRESSIONS));
    return support::runChildTest(QStringLiteral("SoakChild.") + test, env, 240000);
}

TEST(SoakLeakCheck, HalfADayLeaksNothingAndAPlantedLeakIsSeen) {
    if (!kSanitized) GTEST_SKIP() << "the leak checker comes with the sanitizers' build";
    const support::ChildRun soak = runChild("HalfADay");
    const std::string soakOutput = soak.output.toStdString();
    EXPECT_TRUE(support::passedAlone(soak)) << soakOutput;
    EXPECT_FALSE(soak.output.contains("LeakSanitizer")) << soakOutput;

    const support::ChildRun canary = runChild("PlantedLeak");
    const std::string canaryOutput = canary.output.toStdString();
    EXPECT_TRUE(canary.ended) << canaryOutput;
    EXPECT_NE(canary.exitCode, 0);
    EXPECT_TRUE(canary.output.contains("detected memory leaks")) << canaryOutput;
    EXPECT_TRUE(canary.output.contains("4096 byte(s) leaked")) << canaryOutput;
}

}  // namespace
