#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "core/Contrast.h"
#include "fakes/FakeHelpEngine.h"
#include "fakes/StripFixture.h"
#include "ui/Colors.h"
#include "ui/Help.h"
#include "ui/OptionsDialog.h"

namespace {

// The main window with a help engine that records, and the options dialog answered by the test
// while its modal loop runs.
class Options : public StripFixture {
protected:
    ui::StripWindow& createWithHelp() {
        ui::TServices s = services();
        s.help = &help;
        form.reset();
        model.reset();
        model = std::make_unique<ui::StripModel>(s, state);
        form = std::make_unique<ui::StripWindow>(*model, s);
        form->show();
        return *form;
    }

    // Opens the options dialog from the menu; the answer runs once the dialog is shown.
    void openOptions(ui::StripWindow& f, const std::function<void(ui::OptionsDialog&)>& answer) {
        bool answered = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            auto* dialog = dynamic_cast<ui::OptionsDialog*>(QApplication::activeModalWidget());
            if (!dialog || answered) return;
            answered = true;
            answer(*dialog);
        });
        poll.start();
        f.ui.Option->trigger();
        EXPECT_TRUE(answered) << "the options dialog did not open";
    }

    FakeHelpEngine engine;
    ui::THelp help{engine, exePath().toStdString()};
};

TEST_F(Options, OkWhileRunningTakesTheNewAlarmsAtOnceAndKeepsTheCount) {
    writeSettings("[Alarm0]\nMin=5\nSec=0\n[Alarm1]\nMin=10\nSec=0\n");
    auto& f = create();
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
    for (int i = 0; i < 100; ++i) tickAfter(500);  // 00:50, 100 ticks on the bar
    const QString count = f.ui.laCounter->text();
    const int labelBefore = f.ui.Label1->x();
    openOptions(f, [&](ui::OptionsDialog& dialog) {
        // The stopwatch goes on while the dialog is open.
        tickAfter(500);
        dialog.ui.seMin1->setValue(2);
        QTest::mouseClick(dialog.ui.OKBtn, Qt::LeftButton);
    });
    EXPECT_TRUE(model->running());
    EXPECT_EQ(f.ui.laCounter->text(), count);
    EXPECT_EQ(f.ui.Label1->text(), QStringLiteral("02:00"));
    EXPECT_EQ(f.ui.ProgressBar0->maximum(), 600);  // 5:00 is now the latest
    EXPECT_EQ(f.ui.ProgressBar0->value(), 101);
    EXPECT_EQ(ui::bgrValue(model->barColor()), core::clNavy);
    EXPECT_NE(f.ui.Label1->x(), labelBefore);
    EXPECT_TRUE(
        readSettings().value_or(QByteArray()).contains("[Alarm1]\r\nMin=2\r\nSec=0\r\nChk=0\r\n"));
}

TEST_F(Options, CancelChangesNothing) {
    writeSettings("[Alarm0]\nMin=5\nSec=0\n");
    auto& f = create();
    const auto before = readSettings();
    const int max = f.ui.ProgressBar0->maximum();
    openOptions(f, [&](ui::OptionsDialog& dialog) {
        dialog.ui.seMin0->setValue(9);
        QTest::mouseClick(dialog.ui.CancelBtn, Qt::LeftButton);
    });
    EXPECT_EQ(f.ui.Label0->text(), QStringLiteral("05:00"));
    EXPECT_EQ(f.ui.ProgressBar0->maximum(), max);
    EXPECT_EQ(readSettings(), before);
}

TEST_F(Options, HelpRequestsFromTheMenuTheDialogAndTheEnd) {
    auto& f = createWithHelp();
    const std::string hlp = dir.filePath(QStringLiteral("Tocalet.hlp")).toStdString();
    f.ui.Contents1->trigger();
    f.ui.SearchforHelpOn1->trigger();
    openOptions(f, [&](ui::OptionsDialog& dialog) {
        QTest::mouseClick(dialog.ui.HelpBtn, Qt::LeftButton);
        dialog.close();  // the close box
    });
    openOptions(f, [&](ui::OptionsDialog& dialog) { dialog.reject(); });
    form.reset();  // the program's end

    using C = ui::THelpCommand;
    struct Row {
        C command;
        std::uint32_t data;
        std::string file;
    };
    const std::vector<Row> expected = {
        {C::Finder, 0, hlp}, {C::Key, 0, hlp}, {C::Context, 9, hlp},
        {C::Quit, 0, ""},    {C::Quit, 0, ""}, {C::Quit, 0, ""},
    };
    ASSERT_EQ(engine.requests.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(engine.requests[i].command, expected[i].command);
        EXPECT_EQ(engine.requests[i].data, expected[i].data);
        EXPECT_EQ(engine.requests[i].file, expected[i].file);
    }
    EXPECT_EQ(help.HelpFile, hlp);
}

// The notification setting: read at start and at the options' OK, written by its menu item
// alone, so that a file whose user never set it keeps the bytes it had.
using NotifySetting = Options;

TEST_F(NotifySetting, AFileWithoutItKeepsItsBytesThroughTheOptionsAndTheClose) {
    // What the previous version writes after its options' OK and a close.
    const QByteArray written(
        "[Alarm0]\r\nMin=5\r\nSec=0\r\nChk=1\r\n\r\n[Alarm1]\r\nMin=10\r\nSec=0\r\nChk=0\r\n\r\n"
        "[Alarm2]\r\nMin=0\r\nSec=0\r\nChk=0\r\n\r\n[Alarm3]\r\nMin=0\r\nSec=0\r\nChk=0\r\n\r\n"
        "[Config]\r\nSound=chimes.wav\r\n\r\n[Window]\r\nLeft=100\r\nTop=116\r\nWidth=235\r\n"
        "Height=80\r\nStayOnTop=0\r\npumBsNone=0\r\n\r\n");
    writeSettings(written);
    auto& f = create();
    EXPECT_FALSE(model->notify());
    openOptions(
        f, [](ui::OptionsDialog& dialog) { QTest::mouseClick(dialog.ui.OKBtn, Qt::LeftButton); });
    EXPECT_EQ(readSettings(), written);
    f.close();
    EXPECT_EQ(readSettings(), written);
}

TEST_F(NotifySetting, TheMenuItemWritesItAtOnceAndTheFileIsReadAtStartAndAtOk) {
    const QByteArray seed("[Config]\r\nSound=bell.wav\r\n\r\n");
    writeSettings(seed);
    auto& f = create();
    f.ui.Notify1->trigger();
    EXPECT_TRUE(model->notify());
    EXPECT_EQ(readSettings(), QByteArray("[Config]\r\nSound=bell.wav\r\nNotify=1\r\n\r\n"));
    f.ui.Notify1->trigger();
    EXPECT_FALSE(model->notify());
    EXPECT_EQ(readSettings(), QByteArray("[Config]\r\nSound=bell.wav\r\nNotify=0\r\n\r\n"));

    // Another copy set it meanwhile: the options' OK takes it up.
    writeSettings("[Config]\r\nSound=bell.wav\r\nNotify=1\r\n\r\n");
    openOptions(
        f, [](ui::OptionsDialog& dialog) { QTest::mouseClick(dialog.ui.OKBtn, Qt::LeftButton); });
    EXPECT_TRUE(model->notify());
    form.reset();

    const struct {
        const char* name;
        const char* file;
        bool on;
    } starts[] = {
        {"absent", "[Config]\nSound=bell.wav\n", false},
        {"on", "[Config]\nNotify=1\n", true},
        {"off", "[Config]\nNotify=0\n", false},
        {"not a number", "[Config]\nNotify=yes\n", false},
    };
    for (const auto& s : starts) {
        SCOPED_TRACE(s.name);
        writeSettings(s.file);
        EXPECT_EQ((create(), model->notify()), s.on);
        form.reset();
    }
}

// The remaining-time option changes what the counter and the title say, never when anything
// fires: the same ticks are run with the option off and on.
using RemainingTime = Options;

TEST_F(RemainingTime, CountsDownToTheLastAlarmThenOverInRedFiringAsTheCountUpDoes) {
    const QByteArray seed(
        "[Alarm0]\r\nMin=0\r\nSec=5\r\nChk=1\r\n\r\n[Alarm1]\r\nMin=0\r\nSec=10\r\nChk=1\r\n\r\n");
    struct Seen {
        QStringList titles;
        std::vector<std::pair<int, int>> firings;  // tick, bar colour
        QList<QColor> colours;
        QStringList names;  // what a screen reader calls the counter
    };
    auto run = [&](bool remaining) {
        writeSettings(seed);
        state = ui::TProgramState{};
        sound.played.clear();
        auto& f = create();
        if (remaining) f.ui.Remaining1->trigger();
        Seen seen;
        seen.titles << f.windowTitle();
        QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
        for (int tick = 1; tick <= 30; ++tick) {
            const core::Color before = ui::bgrValue(model->barColor());
            tickAfter(500);
            if (ui::bgrValue(model->barColor()) != before)
                seen.firings.emplace_back(tick, int(ui::bgrValue(model->barColor())));
            if (tick % 2 == 0) {
                seen.titles << f.windowTitle();
                seen.colours << f.ui.laCounter->palette().color(QPalette::WindowText);
                seen.names << f.ui.laCounter->accessibleName();
            }
        }
        seen.firings.emplace_back(-1, int(sound.played.size()));
        QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);  // the timer outlives the window
        form.reset();
        return seen;
    };
    const Seen up = run(false);
    const Seen left = run(true);
    EXPECT_EQ(left.firings, up.firings);
    ASSERT_EQ(up.firings.size(), 3u);
    EXPECT_EQ(up.titles.mid(0, 3),
              (QStringList{"00:00 - Tocalet", "00:01 - Tocalet", "00:02 - Tocalet"}));
    EXPECT_EQ(left.titles.mid(0, 3),
              (QStringList{"00:10 - Tocalet", "00:09 - Tocalet", "00:08 - Tocalet"}));
    EXPECT_EQ(left.titles.mid(10, 3),
              (QStringList{"00:00 - Tocalet", "+00:01 - Tocalet", "+00:02 - Tocalet"}));
    EXPECT_EQ(left.titles.back(), QStringLiteral("+00:05 - Tocalet"));
    // Before the last alarm the counter has the window's colour, flash included, as without
    // the option; from the first second over it, red whatever slot 1's lime, as dark as it must
    // be to read on the window.
    const QColor window = QPalette().color(QPalette::Window);
    for (int i = 0; i < 15; ++i) {
        SCOPED_TRACE(i);
        if (i < 10) {
            EXPECT_EQ(left.colours[i], up.colours[i]);
            continue;
        }
        const QColor c = left.colours[i];
        EXPECT_EQ(c.green(), 0);
        EXPECT_EQ(c.blue(), 0);
        EXPECT_GT(c.red(), 100);
        EXPECT_GE(core::contrastRatio(ui::bgrValue(c), ui::bgrValue(window)), 3.0);
    }
    EXPECT_EQ(up.names[0], QStringLiteral("経過時間 00:01"));
    EXPECT_EQ(left.names[0], QStringLiteral("残り時間 00:09"));
    // While an alarm is signalled the counter is named by its text; after, by what it shows.
    EXPECT_EQ(left.names[10], QStringLiteral("00:10"));
    EXPECT_EQ(left.names.back(), QStringLiteral("超過時間 +00:05"));
    EXPECT_EQ(readSettings().value_or(QByteArray()), seed + "[Config]\r\nRemaining=1\r\n\r\n");
}

// A glance tells the three kinds of count apart: nothing beside the plain count, 残り before
// the last alarm, 超過 in the counter's red after it; the word stands clear of the digits.
TEST_F(RemainingTime, AWordBesideTheCounterSaysWhatKindOfCountItIs) {
    const QByteArray seed("[Alarm0]\r\nMin=0\r\nSec=2\r\nChk=0\r\n\r\n");
    struct Seen {
        bool visible;
        const char* word;
        QColor color;
    };
    const struct {
        const char* name;
        QByteArray file;
        int ticks;
        Seen seen;
    } cases[] = {
        {"the plain count", seed, 2, {false, "", {}}},
        {"the plain count past the alarm", seed, 6, {false, "", {}}},
        {"time left", seed + "[Config]\r\nRemaining=1\r\n", 2, {true, "残り", {}}},
        {"overtime", seed + "[Config]\r\nRemaining=1\r\n", 6, {true, "超過", Qt::red}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(c.file);
        state = ui::TProgramState{};
        auto& f = create();
        QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
        for (int i = 0; i < c.ticks; ++i) tickAfter(500);
        QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);  // the timer outlives the window
        const QLabel* word = f.findChild<QLabel*>(QStringLiteral("laKind"));
        ASSERT_NE(word, nullptr);
        EXPECT_EQ(word->isVisible(), c.seen.visible);
        if (!c.seen.visible) continue;
        EXPECT_EQ(word->text(), QString::fromUtf8(c.seen.word));
        EXPECT_GT(word->x(), f.ui.laCounter->geometry().right());
        const QColor shown = word->palette().color(QPalette::WindowText);
        EXPECT_EQ(shown, c.seen.color.isValid()
                             ? f.ui.laCounter->palette().color(QPalette::WindowText)
                             : f.palette().color(QPalette::WindowText));
        if (c.seen.color.isValid()) {
            EXPECT_GT(shown.red(), 100);
        }
    }
}

TEST_F(RemainingTime, FollowsTheOptionsAndFallsBackOnTheCountWithNoAlarmSet) {
    writeSettings("[Config]\r\nRemaining=1\r\n\r\n");
    auto& f = create();
    EXPECT_TRUE(model->remaining());
    EXPECT_EQ(model->text(), QStringLiteral("00:00"));
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
    for (int i = 0; i < 6; ++i) tickAfter(500);
    EXPECT_EQ(model->text(), QStringLiteral("00:03"));
    openOptions(f, [](ui::OptionsDialog& dialog) {
        dialog.ui.seMin2->setValue(1);
        QTest::mouseClick(dialog.ui.OKBtn, Qt::LeftButton);
    });
    EXPECT_EQ(model->text(), QStringLiteral("00:57"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("00:57 - Tocalet"));
    // Turned off again, the count-up is back at once, and the key stays in the file as set.
    f.ui.Remaining1->trigger();
    EXPECT_FALSE(model->remaining());
    EXPECT_EQ(model->text(), QStringLiteral("00:03"));
    EXPECT_TRUE(readSettings().value_or(QByteArray()).contains("[Config]\r\nRemaining=0\r\n"));
}

TEST_F(RemainingTime, ReadsAsTheLongCountDoesWhenBothAreOn) {
    const QByteArray alarm("[Alarm0]\r\nMin=75\r\nSec=0\r\n\r\n");
    writeSettings(alarm + "[Config]\r\nRemaining=1\r\nLongCount=1\r\n\r\n");
    auto& f = create();
    EXPECT_EQ(model->text(), QStringLiteral("1:15:00"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("1:15:00 - Tocalet"));
    form.reset();
    // Without the long count the minutes simply run on, as before.
    writeSettings(alarm + "[Config]\r\nRemaining=1\r\n\r\n");
    EXPECT_EQ((create(), model->text()), QStringLiteral("75:00"));
}

// Counting past the hour: the counter, the title, the options' minute fields, and the firing.
using LongCount = Options;

TEST_F(LongCount, TheCounterGoesPastTheHourAndASlotPastItFiresOnce) {
    // Ticks at whole half seconds of a clock read afresh each time: two hours of small steps
    // added up would drift.
    clock.setSeconds(0);
    int ticks = 0;
    auto tickTo = [&](int tick) {
        for (; ticks < tick; ++ticks) {
            clock.setSeconds((ticks + 1) * 0.5);
            timer.fire();
        }
    };
    const QByteArray seed("[Alarm0]\r\nMin=61\r\nSec=0\r\nChk=1\r\n\r\n");
    writeSettings(seed);
    auto& f = create();
    EXPECT_FALSE(model->longCount());
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
    tickTo(7200);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("00:00 - Tocalet")) << "wraps as before";
    tickTo(7320);
    EXPECT_EQ(ui::bgrValue(model->barColor()), core::clNavy) << "61:00 is never shown in the hour";
    EXPECT_EQ(readSettings(), seed);

    f.ui.LongCount1->trigger();
    EXPECT_TRUE(model->longCount());
    EXPECT_EQ(readSettings(), seed + "[Config]\r\nLongCount=1\r\n\r\n");
    EXPECT_EQ(f.windowTitle(), QStringLiteral("1:01:00 - Tocalet"));
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
    form.reset();

    // From the start with the option: 61:00 fires once, at 1:01:00.
    state = ui::TProgramState{};
    clock.setSeconds(0);
    ticks = 0;
    auto& g = create();
    EXPECT_TRUE(model->longCount());
    QTest::mouseClick(g.ui.ButtonStart, Qt::LeftButton);
    std::vector<int> fired;
    while (ticks < 2 * 7400) {
        const core::Color before = ui::bgrValue(model->barColor());
        tickTo(ticks + 1);
        if (ui::bgrValue(model->barColor()) != before) fired.push_back(ticks);
    }
    EXPECT_EQ(fired, std::vector<int>{2 * 3660});
    EXPECT_EQ(sound.played.size(), 1u);
    EXPECT_EQ(g.windowTitle(), QStringLiteral("2:03:20 - Tocalet"));
    separator = ".";
    QEvent change(QEvent::LocaleChange);
    QApplication::sendEvent(&g, &change);
    EXPECT_EQ(model->text(), QStringLiteral("2.03.20"));
}

TEST_F(LongCount, TheMinuteFieldsTakeUpTo999OnlyUnderTheOption) {
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        writeSettings(on ? "[Alarm1]\r\nMin=150\r\n[Config]\r\nLongCount=1\r\n"
                         : "[Alarm1]\r\nMin=150\r\n");
        state = ui::TProgramState{};
        auto& f = create();
        openOptions(f, [&](ui::OptionsDialog& dialog) {
            for (ui::TSpinEdit* min :
                 {dialog.ui.seMin0, dialog.ui.seMin1, dialog.ui.seMin2, dialog.ui.seMin3}) {
                EXPECT_EQ(min->minValue(), 0);
                EXPECT_EQ(min->maxValue(), on ? 999 : 59);
            }
            EXPECT_EQ(dialog.ui.seSec0->maxValue(), 59);
            EXPECT_EQ(dialog.ui.seMin1->value(), on ? 150 : 59);
            dialog.ui.seMin2->setValue(1200);
            QTest::mouseClick(dialog.ui.OKBtn, Qt::LeftButton);
        });
        const QByteArray bytes = readSettings().value_or(QByteArray());
        EXPECT_TRUE(bytes.contains(on ? "[Alarm2]\r\nMin=999\r\n" : "[Alarm2]\r\nMin=59\r\n"))
            << bytes.toStdString();
        // Past the hour, under the long count, the mark reads as the counter does.
        EXPECT_EQ(f.ui.Label1->text(), on ? QStringLiteral("2:30:00") : QStringLiteral("59:00"));
        form.reset();
    }
}

// The long count is offered in the dialog itself, in step with the menu item: minutes typed past
// 59 without it say how to count past the hour (the field still brings them back to 59), and
// with it they are kept; OK writes the switch only when it changed.
TEST_F(LongCount, TheDialogOffersItAndSaysHowToCountPastTheHour) {
    const QByteArray seed("[Alarm0]\r\nMin=5\r\nSec=0\r\nChk=1\r\n\r\n");
    writeSettings(seed);
    auto& f = create();
    // Focus moves, and the field's clamp with it, only in the active window.
    const auto leave = [](ui::OptionsDialog& dialog) {
        dialog.ui.seSec1->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.ui.seSec1->hasFocus(); }, 10'000));
    };
    openOptions(f, [&](ui::OptionsDialog& dialog) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        EXPECT_FALSE(dialog.ui.cbLongCount->isChecked());
        EXPECT_FALSE(dialog.ui.laLongCountHint->isVisibleTo(&dialog));
        dialog.ui.seMin1->setFocus();
        dialog.ui.seMin1->selectAll();
        QTest::keyClicks(dialog.ui.seMin1, QStringLiteral("90"));
        EXPECT_EQ(dialog.ui.seMin1->text(), QStringLiteral("90"));
        EXPECT_TRUE(dialog.ui.laLongCountHint->isVisibleTo(&dialog));
        leave(dialog);
        EXPECT_EQ(dialog.ui.seMin1->text(), QStringLiteral("59")) << "the clamp stays";
        EXPECT_TRUE(dialog.ui.laLongCountHint->isVisibleTo(&dialog));
        QTest::mouseClick(dialog.ui.CancelBtn, Qt::LeftButton);
    });
    EXPECT_EQ(readSettings(), seed);

    // Unchanged, OK writes no switch.
    openOptions(
        f, [&](ui::OptionsDialog& dialog) { QTest::mouseClick(dialog.ui.OKBtn, Qt::LeftButton); });
    EXPECT_FALSE(readSettings().value_or(QByteArray()).contains("LongCount"));

    // Turned on in the dialog: 90 is kept, and the strip counts past the hour.
    openOptions(f, [&](ui::OptionsDialog& dialog) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        dialog.ui.cbLongCount->click();
        EXPECT_EQ(dialog.ui.seMin1->maxValue(), 999);
        dialog.ui.seMin1->setFocus();
        dialog.ui.seMin1->selectAll();
        QTest::keyClicks(dialog.ui.seMin1, QStringLiteral("90"));
        EXPECT_FALSE(dialog.ui.laLongCountHint->isVisibleTo(&dialog));
        leave(dialog);
        EXPECT_EQ(dialog.ui.seMin1->text(), QStringLiteral("90"));
        QTest::mouseClick(dialog.ui.OKBtn, Qt::LeftButton);
    });
    const QByteArray bytes = readSettings().value_or(QByteArray());
    EXPECT_TRUE(bytes.contains("[Alarm1]\r\nMin=90\r\n")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("LongCount=1\r\n")) << bytes.toStdString();
    EXPECT_TRUE(model->longCount());
    EXPECT_TRUE(f.ui.LongCount1->isChecked());

    // The menu item turns it off; the dialog opens with it off.
    f.ui.LongCount1->trigger();
    openOptions(f, [&](ui::OptionsDialog& dialog) {
        EXPECT_FALSE(dialog.ui.cbLongCount->isChecked());
        EXPECT_EQ(dialog.ui.seMin1->maxValue(), 59);
        QTest::mouseClick(dialog.ui.CancelBtn, Qt::LeftButton);
    });
}

}  // namespace
