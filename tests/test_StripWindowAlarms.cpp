#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "core/MarkLayout.h"
#include "fakes/StripFixture.h"

namespace {

class Alarms : public StripFixture {
protected:
    void SetUp() override {
        StripFixture::SetUp();
        writeSettings(
            "[Alarm0]\nMin=5\nSec=0\nChk=1\n[Alarm1]\nMin=8\nSec=0\nChk=0\n"
            "[Alarm2]\nMin=10\nSec=0\nChk=1\n[Config]\nSound=bell.wav\n");
    }

    // Ticks every 500 ms until the counter shows the text; returns the ticks it took.
    int tickUntil(ui::StripWindow& f, const QString& text) {
        for (int n = 1; n <= 20'000; ++n) {
            tickAfter(500);
            if (f.ui.laCounter->text() == text) return n;
        }
        ADD_FAILURE() << "the counter never showed " << text.toStdString();
        return -1;
    }

    void start(ui::StripWindow& f) { QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton); }
};

TEST_F(Alarms, MarksAndBarComeFromTheFile) {
    auto& f = create();
    EXPECT_EQ(f.ui.Label0->text(), QStringLiteral("05:00"));
    EXPECT_EQ(f.ui.Label1->text(), QStringLiteral("08:00"));
    EXPECT_EQ(f.ui.Label2->text(), QStringLiteral("10:00"));
    EXPECT_EQ(f.ui.Label3->text(), QString());
    EXPECT_EQ(f.ui.ProgressBar0->maximum(), 1200);
    EXPECT_EQ(f.ui.ProgressBar0->value(), 0);
    EXPECT_EQ(state.alarms.SoundFile, "bell.wav");
}

TEST_F(Alarms, EachSlotColoursTheBarAtTheFirstTickThatShowsItsTime) {
    auto& f = create();
    start(f);
    struct Step {
        const char* text;
        core::Color color;
        std::vector<std::string> played;
    };
    const Step steps[] = {
        {"04:59", core::clNavy, {}},
        {"05:00", 0x008080, {"bell.wav"}},
        {"08:00", 0x00FF00, {"bell.wav"}},  // slot 1 does not ring
        {"10:00", 0x00FFFF, {"bell.wav", "bell.wav"}},
        {"12:00", 0x00FFFF, {"bell.wav", "bell.wav"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.text);
        tickUntil(f, QString::fromUtf8(s.text));
        EXPECT_EQ(ui::bgrValue(model->barColor()), s.color);
        EXPECT_EQ(sound.played, s.played);
        // A file without bell counts rings once, as always.
        EXPECT_EQ(sound.times, std::vector<int>(s.played.size(), 1));
    }
    EXPECT_EQ(f.ui.ProgressBar0->value(), 1200);  // full at the last alarm, and it stays full
    EXPECT_EQ(f.ui.ProgressBar0->barColor(), QColor(255, 255, 0));
}

TEST_F(Alarms, EachSlotRingsAsOftenAsItsBellCountAndNewCountsComeWithTheOptions) {
    writeSettings(
        "[Alarm0]\nMin=5\nSec=0\nChk=1\nBells=2\n[Alarm1]\nMin=8\nSec=0\nChk=0\nBells=3\n"
        "[Alarm2]\nMin=10\nSec=0\nChk=1\n[Alarm3]\nMin=12\nSec=0\nChk=1\nBells=99\n"
        "[Config]\nSound=bell.wav\n");
    auto& f = create();
    start(f);
    tickUntil(f, QStringLiteral("05:00"));
    EXPECT_EQ(sound.times, std::vector<int>{2});
    tickUntil(f, QStringLiteral("08:00"));
    EXPECT_EQ(sound.times, std::vector<int>{2}) << "a silent slot plays nothing";
    tickUntil(f, QStringLiteral("10:00"));
    EXPECT_EQ(sound.times, (std::vector<int>{2, 1}));
    // The options' OK reloads the alarms.
    writeSettings(
        "[Alarm0]\nMin=5\nSec=0\nChk=1\nBells=2\n[Alarm3]\nMin=12\nSec=0\nChk=1\nBells=2\n"
        "[Config]\nSound=bell.wav\n");
    model->loadAlarms();
    tickUntil(f, QStringLiteral("12:00"));
    EXPECT_EQ(sound.times, (std::vector<int>{2, 1, 2}));
    EXPECT_EQ(sound.played, std::vector<std::string>(3, "bell.wav"));
}

TEST_F(Alarms, FlashInvertsTenTicksPausesWhileStoppedAndSurvivesReset) {
    auto& f = create();
    start(f);
    tickUntil(f, QStringLiteral("05:00"));
    std::vector<bool> looks{model->inverted()};
    for (int i = 0; i < 3; ++i) {
        tickAfter(500);
        looks.push_back(model->inverted());
    }
    start(f);  // stop: the sequence freezes as it is
    timer.fire();
    EXPECT_EQ(model->inverted(), looks.back());
    start(f);
    QTest::mouseClick(f.ui.ButtonReset, Qt::LeftButton);  // does not end it
    EXPECT_EQ(f.ui.ProgressBar0->value(), 0);
    EXPECT_EQ(ui::bgrValue(model->barColor()), core::clNavy);
    for (int i = 0; i < 8; ++i) {
        tickAfter(500);
        looks.push_back(model->inverted());
    }
    // Ten inversions from the firing tick; the tenth returns the normal look at once.
    EXPECT_EQ(looks, (std::vector<bool>{true, false, true, false, true, false, true, false, true,
                                        false, false, false}));
    EXPECT_FALSE(state.alarms.Flashing);
}

// From the firing tick to the flash's last inversion the counter is named by the alarm's text,
// then by the count again.
TEST_F(Alarms, TheCounterIsNamedByTheAlarmWhileItFlashes) {
    auto& f = create();
    start(f);
    tickUntil(f, QStringLiteral("04:59"));
    EXPECT_EQ(f.ui.laCounter->accessibleName(), QStringLiteral("経過時間 04:59"));
    tickUntil(f, QStringLiteral("05:00"));
    QStringList names{f.ui.laCounter->accessibleName()};
    for (int i = 0; i < 10; ++i) {
        tickAfter(500);
        names << f.ui.laCounter->accessibleName();
    }
    QStringList expected(9, QStringLiteral("05:00"));
    expected << QStringLiteral("経過時間 05:04") << QStringLiteral("経過時間 05:05");
    EXPECT_EQ(names, expected);
    EXPECT_FALSE(state.alarms.Flashing);
}

// Stopped in the middle of the flash, or reset, the counter is named by what it shows, not by
// the alarm it no longer signals.
TEST_F(Alarms, AfterStopAndResetTheCounterIsNamedByWhatItShows) {
    auto& f = create();
    start(f);
    tickUntil(f, QStringLiteral("05:00"));
    ASSERT_EQ(f.ui.laCounter->accessibleName(), QStringLiteral("05:00"));
    start(f);  // stop during the flash
    EXPECT_EQ(f.ui.laCounter->accessibleName(), QStringLiteral("経過時間 05:00"));
    QTest::mouseClick(f.ui.ButtonReset, Qt::LeftButton);
    EXPECT_EQ(f.ui.laCounter->accessibleName(), QStringLiteral("経過時間 00:00"));

    // A Reset while it counts and flashes answers the alarm as well.
    start(f);
    tickUntil(f, QStringLiteral("05:00"));
    ASSERT_EQ(f.ui.laCounter->accessibleName(), QStringLiteral("05:00"));
    QTest::mouseClick(f.ui.ButtonReset, Qt::LeftButton);
    EXPECT_EQ(f.ui.laCounter->accessibleName(), QStringLiteral("経過時間 00:00"));
}

TEST_F(Alarms, StoppingShowsTheNormalLookAndTheSequenceGoesOnAtTheNextStart) {
    auto& f = create();
    start(f);
    tickUntil(f, QStringLiteral("05:00"));
    ASSERT_TRUE(model->inverted()) << "the firing tick is the sequence's first inversion";
    start(f);  // stop while inverted
    EXPECT_FALSE(model->inverted());
    QTest::mouseClick(f.ui.ButtonReset, Qt::LeftButton);
    EXPECT_FALSE(model->inverted());
    EXPECT_TRUE(state.alarms.Flashing) << "the sequence is frozen, not ended";
    start(f);
    std::vector<bool> looks;
    for (int i = 0; i < 10; ++i) {
        tickAfter(500);
        looks.push_back(model->inverted());
    }
    // The nine inversions left, from the normal look; the last returns it for good.
    EXPECT_EQ(looks, (std::vector<bool>{true, false, true, false, true, false, true, false, false,
                                        false}));
    EXPECT_FALSE(state.alarms.Flashing);
}

// A tick that comes late (the process was stopped, the machine busy or suspended) jumps over
// the seconds no tick showed; an alarm among them fires at that tick.
TEST_F(Alarms, ATickThatJumpsOverAnAlarmFiresIt) {
    auto& f = create();
    start(f);
    tickUntil(f, QStringLiteral("04:58"));
    tickAfter(4'000);
    EXPECT_EQ(f.ui.laCounter->text(), QStringLiteral("05:02"));
    EXPECT_EQ(ui::bgrValue(model->barColor()), core::kSlotColors[0]);
    EXPECT_EQ(sound.played, std::vector<std::string>{"bell.wav"});
    EXPECT_TRUE(model->inverted());
    tickAfter(500);
    tickAfter(500);
    EXPECT_EQ(sound.played.size(), 1u) << "fired once";

    // Over two alarms at once: the later one, with its colour, and it does not ring.
    tickUntil(f, QStringLiteral("07:30"));
    tickAfter(60'000 * 3);
    EXPECT_EQ(f.ui.laCounter->text(), QStringLiteral("10:30"));
    EXPECT_EQ(ui::bgrValue(model->barColor()), core::kSlotColors[2]);
    EXPECT_EQ(sound.played, (std::vector<std::string>{"bell.wav", "bell.wav"}));
}

TEST_F(Alarms, InvertedLookSwapsBackgroundAndText) {
    auto& f = create();
    const QColor back = f.palette().color(QPalette::Window);
    const QColor text = f.palette().color(QPalette::WindowText);
    start(f);
    tickUntil(f, QStringLiteral("05:00"));
    EXPECT_EQ(f.palette().color(QPalette::Window), text);
    EXPECT_EQ(f.palette().color(QPalette::WindowText), back);
    EXPECT_EQ(f.ui.laCounter->palette().color(QPalette::WindowText), back);
}

// The style caches a button's pixmaps per palette: a button that got a new palette at each
// inversion would grow that cache all run long.
TEST_F(Alarms, TheFlashLeavesTheButtonsAndTheBarAsTheyAre) {
    auto& f = create();
    QWidget* kept[] = {f.ui.ButtonStart, f.ui.ButtonReset, f.ui.ProgressBar0};
    std::vector<qint64> keys;
    for (QWidget* w : kept) keys.push_back(w->palette().cacheKey());
    start(f);
    tickUntil(f, QStringLiteral("05:00"));
    ASSERT_TRUE(model->inverted());
    tickAfter(500);
    ASSERT_FALSE(model->inverted());
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(kept[i]->palette().cacheKey(), keys[i]) << kept[i]->objectName().toStdString();
}

// A new system palette, as a change of desktop theme brings, reaches the buttons and the bar,
// which hold palettes of their own, and both looks of the flash.
TEST_F(Alarms, ANewSystemPaletteReachesTheButtonsTheBarAndTheFlash) {
    auto& f = create();
    struct Restore {
        QPalette palette = QApplication::palette();
        ~Restore() { QApplication::setPalette(palette); }
    } restore;
    QPalette changed = restore.palette;
    changed.setColor(QPalette::ButtonText, QColor(1, 2, 3));
    changed.setColor(QPalette::WindowText, QColor(4, 5, 6));
    QApplication::setPalette(changed);
    for (QWidget* w :
         std::initializer_list<QWidget*>{f.ui.ButtonStart, f.ui.ButtonReset, f.ui.ProgressBar0}) {
        EXPECT_EQ(w->palette().color(QPalette::ButtonText), QColor(1, 2, 3))
            << w->objectName().toStdString();
    }
    const QColor back = f.palette().color(QPalette::Window);
    start(f);
    tickUntil(f, QStringLiteral("05:00"));
    ASSERT_TRUE(model->inverted());
    EXPECT_EQ(f.palette().color(QPalette::Window), QColor(4, 5, 6));
    EXPECT_EQ(f.palette().color(QPalette::WindowText), back);
}

// The window hands the bar its position and colour every tick; the bar still repaints only when
// its filled part grows by a pixel.
TEST_F(Alarms, TheBarRepaintsOnlyWhenItGrowsByAPixel) {
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    auto& f = create();
    ui::TProgressBar* bar = f.ui.ProgressBar0;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QApplication::processEvents();
    bar->installEventFilter(&counter);
    start(f);
    int changes = 0;
    for (int i = 0; i < 599; ++i) {  // up to the first alarm, whose flash repaints the window
        const int before = bar->filledWidth();
        tickAfter(500);
        if (bar->filledWidth() != before) ++changes;
        QApplication::processEvents();
    }
    EXPECT_EQ(bar->value(), 599);
    EXPECT_GT(changes, 50);
    EXPECT_EQ(counter.paints, changes);
}

TEST_F(Alarms, TheHourWrapFiresAgain) {
    auto& f = create();
    start(f);
    tickUntil(f, QStringLiteral("10:00"));
    const std::size_t rings = sound.played.size();
    clock.advanceMs(54 * 60'000.0);  // 1 h 4 min, late ticks are fine
    tickUntil(f, QStringLiteral("05:00"));
    EXPECT_EQ(ui::bgrValue(model->barColor()), 0x008080u);
    EXPECT_EQ(sound.played.size(), rings + 1);
    EXPECT_EQ(f.ui.ProgressBar0->value(), 1200);
}

TEST_F(Alarms, FireWhateverTheRegionalSeparator) {
    separator = ".";
    auto& f = create();
    start(f);
    tickUntil(f, QStringLiteral("05.00"));
    EXPECT_EQ(ui::bgrValue(model->barColor()), 0x008080u);
}

TEST_F(Alarms, ReloadWhileRunningKeepsThePositionAndFillsWhenBeyond) {
    auto& f = create();
    start(f);
    tickUntil(f, QStringLiteral("01:00"));
    const int position = f.ui.ProgressBar0->value();
    EXPECT_EQ(position, 120);
    writeSettings("[Alarm0]\nMin=0\nSec=30\n[Alarm1]\nMin=0\n[Alarm2]\nMin=0\n");
    model->loadAlarms();
    EXPECT_EQ(f.ui.ProgressBar0->maximum(), 60);
    EXPECT_EQ(f.ui.Label0->text(), QStringLiteral("00:30"));
    EXPECT_EQ(f.ui.Label1->text(), QString());
    EXPECT_EQ(f.ui.ProgressBar0->value(), 60);  // full, not started over
    EXPECT_EQ(ui::bgrValue(model->barColor()), core::clNavy);
    tickAfter(500);
    EXPECT_EQ(f.ui.ProgressBar0->value(), 60);
    EXPECT_TRUE(model->running());
}

}  // namespace

namespace {

using MarkPlaces = Alarms;

// Where a mark's centre stands along the bar, as a share of the bar's width.
double centreShare(const ui::StripWindow& f, const QLabel* mark) {
    const QProgressBar* bar = f.ui.ProgressBar0;
    return (mark->x() + mark->width() / 2.0 - bar->x()) / bar->width();
}

// Marks that have room stand under their times; at the narrowest strip they would print over
// each other, and read whole instead.
TEST_F(MarkPlaces, MarksStandUnderTheirTimesWhereTheyHaveRoom) {
    auto& f = create();
    for (int width : {235, 400}) {
        SCOPED_TRACE(width);
        f.resize(width - (f.outerBounds().width() - f.width()), f.height());
        ASSERT_EQ(f.outerBounds().width(), width);
        EXPECT_EQ(f.ui.ProgressBar0->width(), width - 25);
        // Rounding to the pixel moves a centre by half a pixel at most.
        const double tolerance = 0.51 / f.ui.ProgressBar0->width();
        EXPECT_NEAR(centreShare(f, f.ui.Label0), 0.5, tolerance);
        EXPECT_NEAR(centreShare(f, f.ui.Label1), 0.8, tolerance);
        EXPECT_NEAR(centreShare(f, f.ui.Label2), 1.0, tolerance);
        EXPECT_NEAR(centreShare(f, f.ui.Label3), 0.0, tolerance);  // the empty mark of 00:00
        EXPECT_EQ(f.ui.Label0->y(), 40);
    }
    f.resize(60 - (f.outerBounds().width() - f.width()), f.height());
    EXPECT_EQ(f.ui.ProgressBar0->width(), 35);
    EXPECT_EQ(f.ui.Label0->y(), 40);
}

// The sets a chair and a teacher use, at every width from the narrowest up: every mark shown
// reads whole (none over another, none past the strip's edge), the latest one is always shown,
// and a mark that has room stands exactly under its time.
TEST_F(MarkPlaces, EveryMarkShownReadsWholeAtEveryWidth) {
    const struct {
        const char* name;
        QByteArray file;
    } sets[] = {
        {"talk 12/15/20", "[Alarm0]\nMin=12\n[Alarm1]\nMin=15\n[Alarm2]\nMin=20\n"},
        {"exam 80/90", "[Alarm0]\nMin=80\n[Alarm1]\nMin=90\n"},
        {"exam 80/90, long count", "[Alarm0]\nMin=80\n[Alarm1]\nMin=90\n[Config]\nLongCount=1\n"},
        {"1/2/3/4 minutes", "[Alarm0]\nMin=1\n[Alarm1]\nMin=2\n[Alarm2]\nMin=3\n[Alarm3]\nMin=4\n"},
        {"two marks at the same time", "[Alarm0]\nMin=10\n[Alarm1]\nMin=10\n[Alarm2]\nMin=12\n"},
        {"apart: 5/8/10", "[Alarm0]\nMin=5\n[Alarm1]\nMin=8\n[Alarm2]\nMin=10\n"},
    };
    for (const auto& set : sets) {
        SCOPED_TRACE(set.name);
        writeSettings(set.file);
        state = ui::TProgramState{};
        auto& f = create();
        const QLabel* marks[] = {f.ui.Label0, f.ui.Label1, f.ui.Label2, f.ui.Label3};
        const QLabel* latest = nullptr;
        for (const QLabel* m : marks)
            if (!m->text().isEmpty()) latest = m;
        for (int width = 60; width <= 600; width += 7) {
            SCOPED_TRACE(width);
            f.resize(width - (f.outerBounds().width() - f.width()), f.height());
            QList<QRect> shown;
            for (const QLabel* m : marks) {
                if (m->text().isEmpty() || !m->isVisibleTo(&f)) continue;
                const QRect r = m->geometry();
                EXPECT_GE(r.left(), 0) << m->objectName().toStdString();
                EXPECT_LE(r.right(), f.width() - 1) << m->objectName().toStdString();
                // The same time twice is one text on one spot.
                bool twin = false;
                for (const QRect& other : shown) {
                    twin = twin || other == r;
                    EXPECT_TRUE(other == r || !other.adjusted(-1, 0, 1, 0).intersects(r))
                        << m->objectName().toStdString();
                }
                if (!twin) shown << r;
            }
            EXPECT_TRUE(latest->isVisibleTo(&f));
        }
        form.reset();
    }

    // Where nothing collides, nothing moves: at the design's width 5/8/10 stand at the lefts
    // their times give, as they always have.
    writeSettings(sets[5].file);
    state = ui::TProgramState{};
    auto& f = create();
    const QProgressBar* bar = f.ui.ProgressBar0;
    for (const auto& [mark, seconds] :
         {std::pair{f.ui.Label0, 300}, std::pair{f.ui.Label1, 480}, std::pair{f.ui.Label2, 600}})
        EXPECT_EQ(mark->x(), core::markLeft(bar->x(), bar->width(), mark->width(), seconds, 600));
}

}  // namespace
