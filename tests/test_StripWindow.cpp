#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include "fakes/ErrorBoxProbe.h"
#include "fakes/StripFixture.h"
#include "ui/ErrorBox.h"

namespace {

using Stopwatch = StripFixture;

struct Shown {
    QString counter, caption, start, reset;
    int bar;
};

Shown shown(ui::StripWindow& f) {
    return {f.ui.laCounter->text(), f.windowTitle(), f.ui.ButtonStart->text(),
            f.ui.ButtonReset->text(), f.ui.ProgressBar0->value()};
}

void expectShown(ui::StripWindow& f, const char* counter, const char* start, const char* reset) {
    const Shown s = shown(f);
    EXPECT_EQ(s.counter, QString::fromUtf8(counter));
    EXPECT_EQ(s.caption, QString::fromUtf8(counter) + " - Tocalet");
    EXPECT_EQ(ui::applicationTitle(), s.caption);
    EXPECT_EQ(s.start, QString::fromUtf8(start));
    EXPECT_EQ(s.reset, QString::fromUtf8(reset));
}

bool barIsNavy(const ui::StripModel& model, ui::StripWindow& f) {
    return ui::bgrValue(model.barColor()) == core::clNavy &&
           f.ui.ProgressBar0->barColor() == QColor(0, 0, 128);
}

TEST_F(Stopwatch, StartsStoppedAtZero) {
    auto& f = create();
    expectShown(f, "00:00", "Start", "Reset");
    EXPECT_FALSE(model->running());
    EXPECT_TRUE(barIsNavy(*model, f));
    EXPECT_EQ(f.x(), 100);
    EXPECT_EQ(f.y(), 116);
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    EXPECT_EQ(QApplication::focusWidget(), f.ui.ButtonStart);
}

TEST_F(Stopwatch, CountsFromStartOnEachTick) {
    auto& f = create();
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
    expectShown(f, "00:00", "Stop", "ReStart");
    EXPECT_TRUE(model->running());
    tickAfter(500);
    expectShown(f, "00:00", "Stop", "ReStart");
    tickAfter(499);
    expectShown(f, "00:00", "Stop", "ReStart");
    tickAfter(1);
    expectShown(f, "00:01", "Stop", "ReStart");
    // A late tick still shows the true count: the count is read from the clock, not counted.
    tickAfter(61'300);
    expectShown(f, "01:02", "Stop", "ReStart");
}

TEST_F(Stopwatch, StopKeepsTheLastTickAndStartResumesFromIt) {
    auto& f = create();
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
    for (int i = 0; i < 21; ++i) tickAfter(500);  // 10.5 s
    clock.advanceMs(400);
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
    expectShown(f, "00:10", "Start", "Reset");
    EXPECT_FALSE(model->running());
    timer.fire();  // a stopped timer delivers nothing
    clock.advanceMs(100'000);
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
    tickAfter(499);
    expectShown(f, "00:10", "Stop", "ReStart");
    tickAfter(1);
    expectShown(f, "00:11", "Stop", "ReStart");
}

TEST_F(Stopwatch, StartAndStopWithinATickDoNotAdvance) {
    auto& f = create();
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
    clock.advanceMs(450);
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
    tickAfter(999);
    expectShown(f, "00:00", "Stop", "ReStart");
    tickAfter(1);
    expectShown(f, "00:01", "Stop", "ReStart");
}

TEST_F(Stopwatch, ResetWhileRunningKeepsRunningFromZero) {
    auto& f = create();
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
    for (int i = 0; i < 10; ++i) tickAfter(500);
    f.ui.ProgressBar0->setValue(10);
    f.ui.ProgressBar0->setBarColor(Qt::red);
    const int startsBefore = timer.starts;
    clock.advanceMs(300);
    QTest::mouseClick(f.ui.ButtonReset, Qt::LeftButton);
    expectShown(f, "00:00", "Stop", "ReStart");
    EXPECT_TRUE(model->running());
    EXPECT_EQ(timer.starts, startsBefore + 1);  // a fresh 500 ms period
    EXPECT_EQ(f.ui.ProgressBar0->value(), 0);
    EXPECT_TRUE(barIsNavy(*model, f));
    tickAfter(999);
    expectShown(f, "00:00", "Stop", "ReStart");
    tickAfter(1);
    expectShown(f, "00:01", "Stop", "ReStart");
}

TEST_F(Stopwatch, ResetWhileStoppedZeroesAndTheNextStartCountsFromZero) {
    auto& f = create();
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
    for (int i = 0; i < 10; ++i) tickAfter(500);
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
    QTest::mouseClick(f.ui.ButtonReset, Qt::LeftButton);
    expectShown(f, "00:00", "Start", "Reset");
    EXPECT_FALSE(model->running());
    EXPECT_TRUE(barIsNavy(*model, f));
    clock.advanceMs(5'000);
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
    tickAfter(1'000);
    expectShown(f, "00:01", "Stop", "ReStart");
}

TEST_F(Stopwatch, MenuItemStartOrStopActsAsTheButton) {
    auto& f = create();
    const QString caption = f.ui.Start1->text();
    f.ui.Start1->trigger();
    expectShown(f, "00:00", "Stop", "ReStart");
    tickAfter(1'000);
    expectShown(f, "00:01", "Stop", "ReStart");
    f.ui.Start1->trigger();
    expectShown(f, "00:01", "Start", "Reset");
    EXPECT_EQ(f.ui.Start1->text(), caption);
}

TEST_F(Stopwatch, RegionalSeparatorShowsInCounterAndCaption) {
    separator = ".";
    auto& f = create();
    QLabel* counter = f.ui.laCounter;
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
    tickAfter(300'000);
    expectShown(f, "05.00", "Stop", "ReStart");
    EXPECT_EQ(counter->size(), counter->sizeHint());
    // A changed regional setting is taken at the locale-change notice.
    separator = "";
    QEvent change(QEvent::LocaleChange);
    QApplication::sendEvent(&f, &change);
    EXPECT_EQ(counter->text(), QStringLiteral("0500"));
    // The counter is measured anew for a narrower or a wider separator, and keeps fitting its
    // text as the digits change.
    for (const char* s : {"", "時"}) {
        separator = s;
        QApplication::sendEvent(&f, &change);
        EXPECT_EQ(counter->size(), counter->sizeHint()) << s;
        tickAfter(1'000);
        EXPECT_EQ(counter->size(), counter->sizeHint()) << s;
    }
}

TEST_F(Stopwatch, TimerThatCannotStartIsReportedAndCaptionsStay) {
    auto& f = create();
    timer.failStart = true;
    ErrorBoxProbe probe;
    probe.run([&] { QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton); });
    EXPECT_EQ(probe.boxes, 1);
    EXPECT_EQ(probe.text, QStringLiteral("タイマーを取得できません."));
    EXPECT_EQ(probe.title, QStringLiteral("00:00 - Tocalet"));
    expectShown(f, "00:00", "Start", "Reset");
    EXPECT_FALSE(model->running());
}

TEST_F(Stopwatch, TimerLostAtResetLeavesItStoppedAndSaysSo) {
    auto& f = create();
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
    tickAfter(2'000);
    timer.failStart = true;
    ErrorBoxProbe probe;
    probe.run([&] { QTest::mouseClick(f.ui.ButtonReset, Qt::LeftButton); });
    EXPECT_EQ(probe.text, QStringLiteral("タイマーを取得できません."));
    expectShown(f, "00:00", "Start", "Reset");
    EXPECT_FALSE(model->running());
}

// The program's timer outlives the strip: a tick after the window and its model have gone must
// reach nothing of them.
TEST_F(Stopwatch, ATickAfterTheWindowIsGoneReachesNothing) {
    create();
    QTest::mouseClick(form->ui.ButtonStart, Qt::LeftButton);
    tickAfter(1'000);
    form.reset();
    model.reset();
    ASSERT_TRUE(timer.active) << "a stopped timer would deliver nothing, and show nothing here";
    const core::DateTime elapsed = state.stopwatch.Elapsed;
    tickAfter(5'000);
    EXPECT_EQ(state.stopwatch.Elapsed, elapsed);
    EXPECT_EQ(state.alarms.Bar.Position, 1);
}

using MainMenu = StripFixture;

TEST_F(MainMenu, HoldsEveryItemInOrder) {
    auto& f = create();
    QStringList items;
    for (QAction* a : f.ui.pum->actions())
        items << (a->isSeparator() ? a->objectName() + ":-" : a->text());
    EXPECT_EQ(items, (QStringList{"Start or Stop(&S)", "N1:-", "設定(&O)", "常に前面表示",
                                  "小さいタイトルバー", "N2:-", "バージョン情報(&A)", "ヘルプ(&H)",
                                  "拡張(&E)", "N3:-", "終了(&X)"}));
    QStringList help;
    for (QAction* a : f.ui.Help1->actions()) help << a->text() + (a->isVisible() ? "" : " hidden");
    EXPECT_EQ(help, (QStringList{"目次(&C)", "トピックの検索(&S)...", "ヘルプの使い方(&H) hidden",
                                 "バージョン情報(&A)... hidden"}));
    EXPECT_TRUE(f.ui.StayOnTop->isCheckable());
    EXPECT_FALSE(f.ui.StayOnTop->isChecked());
    EXPECT_TRUE(f.ui.pumBsNone->isCheckable());
    EXPECT_FALSE(f.ui.pumBsNone->isChecked());
    QStringList extensions;
    for (QAction* a : f.ui.Extend1->actions()) extensions << a->text();
    EXPECT_EQ(extensions,
              (QStringList{"通知を表示(&N)", "残り時間表示(&R)", "1時間以上を数える(&L)",
                           "大きな表示(&B)", "大きな表示の画面(&D)", "プリセット(&P)",
                           "大きな表示の項目(&I)", "メッセージ(&M)..."}));
    EXPECT_TRUE(f.ui.Audience1->isCheckable());
    EXPECT_FALSE(f.ui.Audience1->isChecked());
    EXPECT_TRUE(f.ui.LongCount1->isCheckable());
    EXPECT_FALSE(f.ui.LongCount1->isChecked());
    EXPECT_TRUE(f.ui.Notify1->isCheckable());
    EXPECT_FALSE(f.ui.Notify1->isChecked());
    EXPECT_TRUE(f.ui.Remaining1->isCheckable());
    EXPECT_FALSE(f.ui.Remaining1->isChecked());
}

TEST_F(MainMenu, RightClickAnywhereOpensIt) {
    auto& f = create();
    for (QWidget* w : std::initializer_list<QWidget*>{&f, f.ui.ButtonStart, f.ui.ProgressBar0,
                                                      f.ui.laCounter, f.ui.Label1}) {
        SCOPED_TRACE(w->objectName().toStdString());
        const QPoint local(2, 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, local, w->mapToGlobal(local));
        QApplication::sendEvent(w, &event);
        EXPECT_TRUE(f.ui.pum->isVisible());
        f.ui.pum->hide();
    }
}

TEST_F(MainMenu, ExitClosesTheWindow) {
    auto& f = create();
    ASSERT_TRUE(f.isVisible());
    f.ui.Exit1->trigger();
    EXPECT_FALSE(f.isVisible());
}

}  // namespace
