// The audience display beside the strip: opened and closed from the menu, following every tick
// of the strip (count, flash, bar colour, overtime colour), and its [Audience] section.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPointer>
#include <QTest>

#include "fakes/ErrorBoxProbe.h"
#include "fakes/StripFixture.h"
#include "ui/AudienceWindow.h"
#include "ui/Colors.h"

namespace {

class Audience : public StripFixture {
protected:
    ui::AudienceWindow& open(ui::StripWindow& f) {
        f.ui.Audience1->trigger();
        EXPECT_NE(f.audience(), nullptr);
        return *f.audience();
    }

    // What the window has painted: the colour of a corner above the band, of the band, and
    // how many pixels show the digits' own colour.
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
        return {image.pixelColor(2, 2), image.pixelColor(image.width() / 2, image.height() - 2), n};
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
    // Slot 0 is olive; the overtime is red, as the strip's counter shows it.
    const QColor red = f.ui.laCounter->palette().color(QPalette::WindowText);
    EXPECT_EQ(red.green(), 0);
    EXPECT_EQ(red.blue(), 0);
    EXPECT_GT(red.red(), 100);
    EXPECT_EQ(w.textColor(), red);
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

}  // namespace
