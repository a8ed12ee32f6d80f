// The audience display beside the strip: opened and closed from the menu, following every tick
// of the strip (count, flash, bar colour, overtime colour), and its [Audience] section.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPaintEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTime>
#include <QTimer>

#include "core/Contrast.h"
#include "fakes/ErrorBoxProbe.h"
#include "fakes/StripFixture.h"
#include "ui/AudienceWindow.h"
#include "ui/Colors.h"
#include "ui/MessageDialog.h"

namespace {

class Audience : public StripFixture {
protected:
    ui::AudienceWindow& open(ui::StripWindow& f) {
        f.ui.Audience1->trigger();
        EXPECT_NE(f.audience(), nullptr);
        return *f.audience();
    }

    // What the window has painted: the colour of a corner above the band, of the band's filled
    // left end, and how many pixels show the digits' own colour.
    struct Painted {
        QColor background;
        QColor band;
        int digitPixels;
    };
    static Painted painted(ui::AudienceWindow& w, const QColor& digits) {
        const QImage image = w.grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height() * 8 / 10; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == digits) ++n;
        return {image.pixelColor(2, 2), image.pixelColor(0, image.height() - 2), n};
    }
};

TEST_F(Audience, TheMenuItemOpensItCheckedAndItsCloseUnchecksItAndLeavesTheStripCounting) {
    auto& f = create();
    EXPECT_FALSE(f.ui.Audience1->isChecked());
    ui::AudienceWindow& w = open(f);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.isWindow());
    EXPECT_TRUE(f.ui.Audience1->isChecked());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("大きな表示 - Tocalet"));

    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
    tickAfter(1000);
    EXPECT_EQ(w.text(), QStringLiteral("00:01"));
    QPointer<ui::AudienceWindow> gone(&w);
    w.close();
    EXPECT_FALSE(f.ui.Audience1->isChecked());
    // Closed, it is taken down: no window is left to follow the ticks.
    QTRY_VERIFY(gone.isNull());
    EXPECT_EQ(f.audience(), nullptr);
    EXPECT_TRUE(model->running());
    tickAfter(1000);
    EXPECT_EQ(model->text(), QStringLiteral("00:02"));

    // The item toggles: open, then closed by the item itself.
    open(f);
    EXPECT_EQ(f.audience()->text(), QStringLiteral("00:02"));
    f.ui.Audience1->trigger();
    EXPECT_FALSE(f.ui.Audience1->isChecked());
    QTRY_COMPARE(f.audience(), nullptr);
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);

    // The strip gone the moment after the display's close, nothing is left to touch it.
    open(f).close();
    form.reset();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(Audience, EveryTickShowsTheStripsCountFlashAndBarColour) {
    writeSettings(
        "[Alarm0]\r\nMin=0\r\nSec=2\r\nChk=0\r\n\r\n[Alarm1]\r\nMin=0\r\nSec=4\r\nChk=0\r\n");
    auto& f = create();
    ui::AudienceWindow& w = open(f);
    w.resize(400, 200);
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
    QList<QColor> bands;
    int inverted = 0;
    for (int tick = 1; tick <= 16; ++tick) {
        SCOPED_TRACE(tick);
        tickAfter(500);
        const QPalette strip = f.palette();
        EXPECT_EQ(w.text(), model->text());
        const Painted p = painted(w, strip.color(QPalette::WindowText));
        EXPECT_EQ(p.background, strip.color(QPalette::Window)) << "out of phase with the strip";
        EXPECT_EQ(p.band, model->barColor());
        EXPECT_GT(p.digitPixels, 1000) << "the digits are not in the strip's text colour";
        if (model->inverted()) ++inverted;
        if (bands.isEmpty() || bands.back() != p.band) bands << p.band;
    }
    EXPECT_GT(inverted, 0) << "the strip never flashed";
    // Navy, then the olive and lime of the two alarms.
    EXPECT_EQ(bands, (QList<QColor>{QColor(0, 0, 128), QColor(128, 128, 0), QColor(0, 255, 0)}));
    // Stopped in the middle of a flash, both show the normal look at once.
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
    EXPECT_FALSE(model->inverted());
    EXPECT_EQ(painted(w, QColor()).background, f.palette().color(QPalette::Window));
}

TEST_F(Audience, TheCountKeepsItsPlaceFromOneSecondToTheNext) {
    auto& f = create();
    ui::AudienceWindow& w = open(f);
    w.resize(600, 300);
    // Where the leftmost digit's ink begins.
    auto leftEdge = [&] {
        const QImage image = w.grab().toImage();
        const QColor text = w.textColor();
        int left = image.width();
        for (int y = 0; y < image.height() * 8 / 10; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == text) left = std::min(left, x);
        return left;
    };
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
    std::vector<int> lefts;
    // 00:01 to 00:12: the first digit is 0 throughout, the last runs through every digit.
    for (int second = 1; second <= 12; ++second) {
        tickAfter(1000);
        lefts.push_back(leftEdge());
    }
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
    for (const int left : lefts) EXPECT_EQ(left, lefts.front()) << "the count moved sideways";
}

TEST_F(Audience, OvertimeShowsInRedAsOnTheStripWhateverTheAlarmsColour) {
    writeSettings("[Alarm0]\r\nMin=0\r\nSec=2\r\nChk=0\r\n\r\n[Config]\r\nRemaining=1\r\n");
    auto& f = create();
    ui::AudienceWindow& w = open(f);
    w.resize(400, 200);
    EXPECT_EQ(w.text(), QStringLiteral("00:02"));
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
    for (int tick = 0; tick < 6; ++tick) tickAfter(500);
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
    ASSERT_EQ(model->text(), QStringLiteral("+00:01"));
    EXPECT_EQ(w.text(), QStringLiteral("+00:01"));
    // Slot 0 is olive; the overtime is red, as on the strip, and dark enough for 4.5:1 on a
    // projector's washed-out light grey, where the strip's counter takes 3:1.
    const QColor red = w.textColor();
    EXPECT_EQ(red.green(), 0);
    EXPECT_EQ(red.blue(), 0);
    EXPECT_GT(red.red(), 100);
    EXPECT_GE(
        core::contrastRatio(ui::bgrValue(red), ui::bgrValue(f.palette().color(QPalette::Window))),
        4.5);
    EXPECT_GT(painted(w, red).digitPixels, 1000);
    // Back to the count-up, back to the window's text colour.
    f.ui.Remaining1->trigger();
    EXPECT_EQ(w.text(), QStringLiteral("00:03"));
    EXPECT_EQ(w.textColor(), f.palette().color(QPalette::WindowText));
}

TEST_F(Audience, AFileWithoutTheSectionKeepsItsBytesUnlessTheDisplayWasOpened) {
    // What the previous version writes after its options' OK and a close.
    const QByteArray written(
        "[Alarm0]\r\nMin=5\r\nSec=0\r\nChk=1\r\n\r\n[Config]\r\nSound=chimes.wav\r\n\r\n"
        "[Window]\r\nLeft=100\r\nTop=116\r\nWidth=235\r\nHeight=80\r\nStayOnTop=0\r\n"
        "pumBsNone=0\r\n\r\n");
    writeSettings(written);
    {
        auto& f = create();
        QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
        tickAfter(1000);
        QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
        f.close();
        EXPECT_EQ(readSettings(), written);
        form.reset();
    }

    // Opened and closed, the section comes after the others, which keep their bytes.
    auto& f = create();
    ui::AudienceWindow& w = open(f);
    w.setGeometry(50, 60, 500, 260);
    w.close();
    const QByteArray withSection = readSettings().value_or(QByteArray());
    EXPECT_TRUE(withSection.startsWith(written)) << withSection.toStdString();
    EXPECT_TRUE(withSection.mid(written.size())
                    .startsWith("[Audience]\r\nLeft=50\r\nTop=60\r\nWidth=500\r\nHeight=260\r\n"))
        << withSection.toStdString();
    EXPECT_TRUE(withSection.endsWith("FullScreen=0\r\n\r\n")) << withSection.toStdString();

    // Open when the strip closes, it is saved with the strip.
    open(f).setGeometry(70, 80, 300, 200);
    f.close();
    EXPECT_TRUE(readSettings()
                    .value_or(QByteArray())
                    .contains("[Audience]\r\nLeft=70\r\nTop=80\r\nWidth=300\r\nHeight=200\r\n"));
}

TEST_F(Audience, AnUnreadableSettingsFileIsReportedAndTheDisplayOpensAllTheSame) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Tocalet.ini")));  // cannot be read
    ErrorBoxProbe strip;
    strip.run([&] { create(); });
    ASSERT_EQ(strip.boxes, 1);
    ErrorBoxProbe probe;
    probe.run([&] { form->ui.Audience1->trigger(); });
    EXPECT_EQ(probe.boxes, 1);
    EXPECT_EQ(probe.text, QStringLiteral("ファイル %1 は開けません.").arg(settingsPath()));
    ASSERT_NE(form->audience(), nullptr);
    EXPECT_TRUE(form->audience()->isVisible());
    EXPECT_TRUE(form->ui.Audience1->isChecked());
    EXPECT_EQ(form->audience()->size(), QSize(640, 360));
}

TEST_F(Audience, OpensWhereItWasClosedAndAPlaceOffEveryScreenComesOntoOne) {
    auto& f = create();
    const QRect screen = f.screen()->availableGeometry();
    const struct {
        const char* name;
        const char* section;
        bool keeps;
    } cases[] = {
        {"on the screen", "Left=30\r\nTop=40\r\nWidth=420\r\nHeight=210\r\n", true},
        {"off it", "Left=-9000\r\nTop=90000\r\nWidth=420\r\nHeight=210\r\n", false},
        {"on a screen that is gone",
         "Left=5000\r\nTop=40\r\nWidth=420\r\nHeight=210\r\nScreen=DP-9\r\n", false},
        {"smaller than its least size", "Left=30\r\nTop=40\r\nWidth=5\r\nHeight=5\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(QByteArray("[Audience]\r\n") + c.section);
        ui::AudienceWindow& w = open(f);
        const QRect r = w.geometry();
        if (c.keeps) {
            EXPECT_EQ(r, QRect(30, 40, 420, 210));
        }
        EXPECT_TRUE(screen.contains(r.topLeft())) << r.x() << "," << r.y();
        EXPECT_GE(r.width(), 240);
        EXPECT_GE(r.height(), 135);
        f.ui.Audience1->trigger();
        QTRY_COMPARE(f.audience(), nullptr);
    }
}

// How thick the left stroke of the first digit is, as a share of the digits' ink height: the
// run of ink across the middle row of its ink, from its left end.
double strokeShare(const QImage& image, const QColor& digits, const QRect& area) {
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == digits) ink |= QRect(x, y, 1, 1);
    if (ink.isEmpty()) return 0;
    const int y = ink.center().y();
    int x = ink.left();
    while (x < ink.right() && image.pixelColor(x, y) != digits) ++x;
    int run = 0;
    while (x + run <= ink.right() && image.pixelColor(x + run, y) == digits) ++run;
    return double(run) / ink.height();
}

TEST_F(Audience, TheDigitsAreBoldAndFillTheirAreaAndTheBandShowsTheBarsShare) {
    writeSettings("[Alarm0]\r\nMin=0\r\nSec=4\r\nChk=1\r\n");
    auto& f = create();
    ui::AudienceWindow& w = open(f);
    w.resize(960, 540);
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
    for (int tick = 1; tick <= 6; ++tick) {
        SCOPED_TRACE(tick);
        tickAfter(500);
        const QImage image = w.grab().toImage();
        const QRect area = w.digitsArea();
        QRect ink;
        for (int y = 0; y < w.bandRect().top(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (y >= area.top() && image.pixelColor(x, y) == w.textColor())
                    ink |= QRect(x, y, 1, 1);
        // Fitted to the area: as wide or as tall as it, less a hinting pixel or two, plus the
        // bold outline's reach.
        const double fill =
            std::max(double(ink.width()) / area.width(), double(ink.height()) / area.height());
        EXPECT_GT(fill, 0.93) << ink.width() << " x " << ink.height();
        EXPECT_LT(fill, 1.08);
        // The regular weight measures 0.127 here, the bold 0.152.
        EXPECT_GT(strokeShare(image, w.textColor(), area), 0.14);

        // The band: the share filled in the bar's colour from the left, the rest duller.
        const int y = image.height() - 2;
        int filled = 0;
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == model->barColor()) ++filled;
        EXPECT_NEAR(filled, model->barShare() * image.width(), 2);
        EXPECT_GT(model->barShare(), 0);
        if (model->barShare() < 1) {
            EXPECT_NE(image.pixelColor(image.width() - 1, y), model->barColor());
        }
    }
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
}

TEST_F(Audience, OvertimeReadsAtFourAndAHalfToOneThroughTheFlash) {
    // Light backgrounds where the strip's 3:1 red is too faint for a projector, and a dark one.
    for (const char* color : {"$00F0F0F0", "$00C0C0C0", "$00404040"}) {
        SCOPED_TRACE(color);
        writeSettings(
            QByteArray("[Alarm0]\r\nMin=0\r\nSec=1\r\nChk=1\r\n[Alarm1]\r\nMin=0\r\n"
                       "Sec=2\r\nChk=1\r\n[Config]\r\nRemaining=1\r\n[Window]\r\nColor=") +
            color + "\r\n");
        auto& f = create();
        ui::AudienceWindow& w = open(f);
        w.resize(400, 200);
        // The state outlives the window: each background starts from 0.
        QTest::mouseClick(f.ui.ButtonReset, Qt::LeftButton);
        QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
        int overtime = 0, inverted = 0;
        for (int tick = 1; tick <= 14; ++tick) {
            SCOPED_TRACE(tick);
            tickAfter(500);
            if (model->kind() != ui::StripModel::CountKind::Overtime) continue;
            ++overtime;
            if (model->inverted()) ++inverted;
            const Painted p = painted(w, w.textColor());
            EXPECT_GE(core::contrastRatio(ui::bgrValue(w.textColor()), ui::bgrValue(p.background)),
                      4.5);
            EXPECT_GT(w.textColor().red(), w.textColor().green() + 100) << "not red";
            EXPECT_EQ(w.textColor().green(), w.textColor().blue());
            EXPECT_GT(p.digitPixels, 1000);
        }
        EXPECT_GT(overtime, 3);
        EXPECT_GT(inverted, 0) << "the overtime's flash was not seen";
        QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
        f.close();
    }
}

// Records the area of every paint the window gets.
class PaintedArea : public QObject {
public:
    explicit PaintedArea(QWidget& w) { w.installEventFilter(this); }
    qint64 pixels = 0;
    QRegion region;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const QRegion r = static_cast<QPaintEvent*>(event)->region();
            region += r;
            for (const QRect& rect : r) pixels += qint64(rect.width()) * rect.height();
        }
        return false;
    }
};

TEST_F(Audience, ASecondsTickRepaintsOnlyTheDigitThatChangedAndTheBandsEdge) {
    writeSettings(
        "[Alarm0]\r\nMin=20\r\nSec=0\r\nChk=1\r\n[Audience]\r\nShowNext=1\r\nShowEnd=1\r\n");
    auto& f = create();
    ui::AudienceWindow& w = open(f);
    w.resize(1920, 1080);
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
    tickAfter(1000);
    // The first paints of the new size are over before the counting starts.
    QCoreApplication::processEvents();
    PaintedArea painted(w);
    for (int second = 2; second <= 5; ++second) {
        const qint64 before = painted.pixels;
        tickAfter(1000);
        // Each tick's paint is delivered before the next one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return painted.pixels > before; }));
    }
    const qint64 window = qint64(w.width()) * w.height();
    // Four seconds: four times the last digit's cell and a sliver of the band, each well under a
    // fifth of the window (about an eighth), where a whole repaint is all of it.
    EXPECT_LT(painted.pixels, window * 4 / 5) << painted.pixels << " of " << window;
    // Nothing of the minutes, the colon, the items, nor the band but its filled end.
    const QRect digits = w.digitsArea();
    EXPECT_TRUE(painted.region.intersected(QRect(0, 0, digits.center().x(), w.height()))
                    .subtracted(QRect(0, w.bandRect().top(), 8, w.bandRect().height()))
                    .isEmpty())
        << "more than the seconds' last digit was repainted";
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
}

TEST_F(Audience, WithEverythingShownATickCopiesOnlyTheChangedDigitsInkAndDrawsNoGlyph) {
    // Full screen on a large screen, every item on and a message up: the costliest display.
    writeSettings(
        "[Alarm0]\r\nMin=20\r\nSec=0\r\nChk=1\r\n[Audience]\r\nShowNext=1\r\nShowClock=1\r\n"
        "ShowEnd=1\r\n");
    auto& f = create();
    ui::AudienceWindow& w = open(f);
    w.resize(1920, 1080);
    model->setMessage(QStringLiteral("あと5分です。まとめてください"));
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
    tickAfter(1000);
    QCoreApplication::processEvents();
    // The seconds' other digits are drawn while the display waits for the next second; a
    // deadline far beyond what any machine needs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.digitsPrepared(); }, 120'000));
    const int drawn = w.glyphsDrawn();
    const qint64 window = qint64(w.width()) * w.height();
    const QRect digits = w.digitsArea();
    QRegion all;
    // Ten seconds: every digit in the last cell once, and a carry into the tens.
    for (int second = 2; second <= 11; ++second) {
        SCOPED_TRACE(second);
        PaintedArea painted(w);
        const QString before = w.text();
        const QString clock = w.clockText();
        const QString end = w.endText();
        tickAfter(1000);
        ASSERT_TRUE(QTest::qWaitFor([&] { return painted.pixels > 0; }));
        // The wall clock's minute may turn while the test runs, and the end time moves with
        // each second of the fake clock against the real one: their corners then repaint, as
        // they should, and that tick says nothing of the digits.
        if (w.clockText() != clock || w.endText() != end) continue;
        qint64 changed = 0;
        for (qsizetype i = 0; i < before.size(); ++i) changed += before.at(i) != w.text().at(i);
        // For each digit that changed its ink and the ink before it, and a sliver of the band.
        EXPECT_LT(painted.pixels, changed * window / 10) << painted.pixels << " of " << window;
        EXPECT_FALSE(painted.region.intersects(w.messageArea()));
        all += painted.region.subtracted(w.bandRect());
    }
    EXPECT_EQ(w.glyphsDrawn(), drawn) << "a tick drew a glyph instead of copying its picture";
    // Nothing of the minutes, the colon or the items: only the two cells of the seconds.
    EXPECT_GE(all.boundingRect().left(), digits.center().x());
    EXPECT_GE(all.boundingRect().top(), digits.top() - digits.height() / 20);
    EXPECT_LE(all.boundingRect().bottom(), digits.bottom() + digits.height() / 20);
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
}

TEST_F(Audience, EachItemSaysItsTextAndTheMenuSwitchesItWritingOnlyItsOwnKey) {
    const QByteArray before(
        "[Alarm0]\r\nMin=0\r\nSec=5\r\nChk=1\r\n\r\n[Alarm1]\r\nMin=0\r\nSec=10\r\nChk=1\r\n"
        "Bells=2\r\n\r\n[Alarm2]\r\nMin=0\r\nSec=7\r\nChk=0\r\nBells=3\r\n\r\n");
    writeSettings(before);
    auto& f = create();
    ui::AudienceWindow& w = open(f);
    w.resize(800, 450);
    // As today but for the kind word: the next mark, the clock and the end time are off.
    EXPECT_EQ(w.kindText(), QStringLiteral("経過"));
    EXPECT_EQ(w.nextText(), QString());
    EXPECT_EQ(w.clockText(), QString());
    EXPECT_EQ(w.endText(), QString());
    ui::TAudienceItemsMenu& items = *f.audienceItemsMenu();
    emit items.menu()->aboutToShow();
    const QList<QAction*> switches = items.menu()->actions();
    ASSERT_EQ(switches.size(), 5);
    const QList<bool> marks = {true, true, false, false, false};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(switches[i]->isChecked(), marks[i]) << i;

    for (int i : {2, 3, 4}) switches[i]->trigger();
    const QTime now = QTime::currentTime();
    auto minute = [](const QTime& t) { return t.toString(QStringLiteral("H:mm")); };
    EXPECT_EQ(w.nextText(), QStringLiteral("次 00:05・1鈴"));
    EXPECT_TRUE(w.clockText() == minute(now) || w.clockText() == minute(now.addSecs(60)))
        << w.clockText().toStdString();
    // The last set mark at 0:10, to the nearest minute.
    const QString end = w.endText();
    EXPECT_TRUE(end == QStringLiteral("終了 ") + minute(now.addSecs(10 + 30)) ||
                end == QStringLiteral("終了 ") + minute(now.addSecs(10 + 30 + 60)))
        << end.toStdString();
    const QByteArray written = readSettings().value_or(QByteArray());
    EXPECT_EQ(written, before + "[Audience]\r\nShowNext=1\r\nShowClock=1\r\nShowEnd=1\r\n\r\n");

    // The next mark after the count, skipping the one that is off; then none.
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
    for (int tick = 0; tick < 12; ++tick) tickAfter(500);
    EXPECT_EQ(w.nextText(), QStringLiteral("次 00:10・2鈴"));
    for (int tick = 0; tick < 10; ++tick) tickAfter(500);
    EXPECT_EQ(w.nextText(), QString());
    EXPECT_EQ(w.endText(), QString()) << "past the last mark there is no end to come";
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);

    // The kind word in the count's colour at the top left, and gone when switched off.
    auto kindPixels = [&] {
        const QImage image = w.grab().toImage();
        const QRect corner(w.digitsArea().left(), 0, w.width() / 3, w.digitsArea().top());
        int n = 0;
        for (int y = corner.top(); y <= corner.bottom(); ++y)
            for (int x = corner.left(); x <= corner.right(); ++x)
                if (image.pixelColor(x, y) == w.textColor()) ++n;
        return n;
    };
    EXPECT_GT(kindPixels(), 100);
    switches[0]->trigger();
    EXPECT_EQ(w.kindText(), QString());
    EXPECT_EQ(kindPixels(), 0);
    EXPECT_TRUE(readSettings()->endsWith("ShowEnd=1\r\nShowKind=0\r\n\r\n"));

    // Kept across a close: a new display shows what the file says.
    w.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.audience() == nullptr; }));
    EXPECT_EQ(open(f).kindText(), QString());
    EXPECT_EQ(f.audience()->nextText(), QString());
    f.ui.Remaining1->trigger();
    switches[0]->trigger();
    EXPECT_EQ(f.audience()->kindText(), QStringLiteral("超過"));
}

TEST_F(Audience, AMessageShowsBelowTheDigitsCleanedAndReadableWhateverIsSent) {
    auto& f = create();
    ui::AudienceWindow& w = open(f);
    w.resize(960, 540);
    const QRect alone = w.digitsArea();
    const struct {
        const char* name;
        QString sent;
        QString kept;
    } cases[] = {
        {"Japanese", QStringLiteral("あと5分です。まとめてください"),
         QStringLiteral("あと5分です。まとめてください")},
        {"line breaks", QStringLiteral("\r\nまとめて\r\n\r\nください\r"),
         QStringLiteral("まとめて\nください")},
        {"control characters", QStringLiteral("a\tb\x1b[31mc\x07\u200e"),
         QStringLiteral("a b [31mc")},
        {"more lines than fit", QStringLiteral("1\n2\n3\n4\n5\n6"),
         QStringLiteral("1\n2\n3\n4 5 6")},
        {"ten thousand characters", QString(10000, QChar(0x3042)), QString(500, QChar(0x3042))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->setMessage(c.sent);
        EXPECT_EQ(model->message(), c.kept);
        const QRect message = w.messageArea();
        ASSERT_FALSE(message.isEmpty());
        EXPECT_LT(w.digitsArea().height(), alone.height());
        EXPECT_LE(w.digitsArea().bottom(), message.top());
        // Message ink only inside its area, and plenty of it; the digits' ink only above it.
        const QImage image = w.grab().toImage();
        const QColor text = f.palette().color(QPalette::WindowText);
        QRect ink;
        for (int y = message.top(); y < w.bandRect().top(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == text) ink |= QRect(x, y, 1, 1);
        EXPECT_GT(ink.height(), message.height() / 3);
        EXPECT_TRUE(message.adjusted(-4, -4, 4, 4).contains(ink))
            << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    }
    model->clearMessage();
    EXPECT_EQ(w.digitsArea(), alone);
    EXPECT_TRUE(w.messageArea().isEmpty());
}

TEST_F(Audience, ABlinkingMessageGoesDarkAndLitUntilItIsShownSteady) {
    auto& f = create();
    ui::AudienceWindow& w = open(f);
    w.resize(640, 360);
    auto messagePixels = [&] {
        const QImage image = w.grab().toImage();
        const QColor text = f.palette().color(QPalette::WindowText);
        const QRect area = w.messageArea();
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.pixelColor(x, y) == text) ++n;
        return n;
    };
    model->setMessage(QStringLiteral("あと5分"), true);
    EXPECT_TRUE(model->messageBlinks());
    EXPECT_GT(messagePixels(), 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->messageLit(); }));
    EXPECT_EQ(messagePixels(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->messageLit(); }));
    EXPECT_GT(messagePixels(), 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->messageLit(); }));
    // Sent again without blinking, it is lit at once and stays so.
    model->setMessage(QStringLiteral("あと5分"));
    EXPECT_FALSE(model->messageBlinks());
    EXPECT_TRUE(model->messageLit());
    EXPECT_GT(messagePixels(), 100);
    model->clearMessage();
    EXPECT_FALSE(model->messageBlinks());
}

QPointer<ui::MessageDialog> openDialog() {
    return dynamic_cast<ui::MessageDialog*>(QApplication::activeModalWidget());
}

TEST_F(Audience, TheDialogShowsAMessageRemembersItAndOffersItAgain) {
    const QByteArray before("[Alarm0]\r\nMin=1\r\nSec=0\r\nChk=1\r\n");
    writeSettings(before);
    auto& f = create();
    ui::AudienceWindow& w = open(f);

    // Cancelled, nothing is shown and the file keeps its bytes.
    QTimer::singleShot(0, &f, [] {
        QPointer<ui::MessageDialog> d = openDialog();
        ASSERT_TRUE(d);
        d->textBox()->setEditText(QStringLiteral("まだ"));
        d->reject();
    });
    f.messageItem()->trigger();
    EXPECT_EQ(model->message(), QString());
    EXPECT_EQ(readSettings(), before);

    QTimer::singleShot(0, &f, [] {
        QPointer<ui::MessageDialog> d = openDialog();
        ASSERT_TRUE(d);
        EXPECT_EQ(d->textBox()->count(), 0);
        d->textBox()->setEditText(QStringLiteral("  あと5分 "));
        d->blinkBox()->setChecked(true);
        d->showButton()->click();
    });
    f.messageItem()->trigger();
    EXPECT_EQ(model->message(), QStringLiteral("あと5分"));
    EXPECT_TRUE(model->messageBlinks());
    EXPECT_FALSE(w.messageArea().isEmpty());
    EXPECT_EQ(readSettings(), before + "\r\n[Messages]\r\nRecent1=あと5分\r\n\r\n");

    // One with line breaks, as the bus may send, kept safely; the same again moves to the top.
    ui::MessageDialog::remember(*model, QStringLiteral("まとめて\nください"));
    ui::MessageDialog::remember(*model, QStringLiteral("あと5分"));
    EXPECT_EQ(readSettings(), before +
                                  "\r\n[Messages]\r\nRecent1=あと5分\r\n"
                                  "Recent2=まとめて\\nください\r\n\r\n");

    // Picked from the list, it is shown as it was sent; 消去 takes it down.
    QTimer::singleShot(0, &f, [] {
        QPointer<ui::MessageDialog> d = openDialog();
        ASSERT_TRUE(d);
        ASSERT_EQ(d->textBox()->count(), 2);
        EXPECT_EQ(d->textBox()->itemText(1), QStringLiteral("まとめて / ください"));
        d->textBox()->setCurrentIndex(1);
        d->blinkBox()->setChecked(false);
        d->showButton()->click();
    });
    f.messageItem()->trigger();
    EXPECT_EQ(model->message(), QStringLiteral("まとめて\nください"));
    EXPECT_FALSE(model->messageBlinks());
    QTimer::singleShot(0, &f, [] {
        QPointer<ui::MessageDialog> d = openDialog();
        ASSERT_TRUE(d);
        EXPECT_TRUE(d->clearButton()->isEnabled());
        d->clearButton()->click();
    });
    f.messageItem()->trigger();
    EXPECT_EQ(model->message(), QString());
    EXPECT_TRUE(w.messageArea().isEmpty());
}

}  // namespace
