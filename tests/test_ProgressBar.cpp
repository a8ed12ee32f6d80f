// The bar is drawn by the program: the filled part in exactly the bar colour, and a repaint only
// when that part changes by a pixel, of only the columns that change.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "ui/ProgressBar.h"

namespace {

struct PaintCounter : QObject {
    int paints = 0;
    QRegion painted;  // what the paints since the last look covered
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++paints;
            painted += static_cast<QPaintEvent*>(e)->region();
        }
        return false;
    }
};

TEST(ProgressBar, FilledWidthFollowsTheShareOfTheRange) {
    struct Case {
        int minimum, maximum, value, width, filled;
    };
    const int big = std::numeric_limits<int>::max();
    const Case cases[] = {
        {0, 100, 0, 211, 0},     {0, 100, 50, 211, 104},
        {0, 100, 100, 211, 209}, {0, 120, 1, 211, 1},
        {0, 2400, 11, 211, 0},   {0, 2400, 12, 211, 1},
        {0, big, big, 211, 209}, {0, big, big / 2, 211, 104},
        {0, 0, 0, 211, 209},  // an empty range shows full, as a full bar of a zero maximum
        {0, 100, 50, 1, 0},   // narrower than its edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " at " << c.value
                                        << ", " << c.width << " px");
        ui::TProgressBar bar;
        bar.resize(c.width, 13);
        bar.setRange(c.minimum, c.maximum);
        bar.setValue(c.value);
        EXPECT_EQ(bar.filledWidth(), c.filled);
    }
}

TEST(ProgressBar, DrawsTheFilledPartInExactlyTheBarColour) {
    ui::TProgressBar bar;
    bar.resize(211, 13);
    bar.setRange(0, 100);
    bar.setValue(50);
    bar.setBarColor(QColor(0, 128, 128));
    const QImage shot = bar.grab().toImage();
    const QRgb face = bar.palette().color(QPalette::Button).rgb();
    for (int x : {1, 60, 104}) EXPECT_EQ(shot.pixel(x, 6), qRgb(0, 128, 128)) << x;
    for (int x : {105, 150, 209}) EXPECT_EQ(shot.pixel(x, 6), face) << x;
    // The edge stays round the whole bar.
    EXPECT_EQ(shot.pixel(60, 0), bar.palette().color(QPalette::Dark).rgb());
    EXPECT_EQ(shot.pixel(60, 12), bar.palette().color(QPalette::Light).rgb());
}

TEST(ProgressBar, RepaintsOnlyWhenTheFilledPartChanges) {
    ui::TProgressBar bar;
    bar.resize(211, 13);
    bar.setRange(0, 2400);  // twenty minutes of ticks: 11.4 ticks a pixel
    bar.setValue(0);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QApplication::processEvents();
    PaintCounter counter;
    bar.installEventFilter(&counter);
    int changes = 0;
    for (int v = 1; v <= 2400; ++v) {
        const int before = bar.filledWidth();
        bar.setValue(v);
        if (bar.filledWidth() != before) ++changes;
        QApplication::processEvents();
    }
    EXPECT_EQ(changes, 209);
    EXPECT_EQ(counter.paints, changes);

    counter.paints = 0;
    bar.setBarColor(QColor(255, 0, 0));
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
}

TEST(ProgressBar, PartialRepaintsGiveThePixelsOfAFullRepaint) {
    // The program's strip: a bar of 120 ticks over 207 pixels on a window of its own colour.
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette back = window.palette();
    back.setColor(QPalette::Window, QColor(200, 40, 160));
    window.setPalette(back);
    window.resize(233, 55);
    ui::TProgressBar bar(&window);
    bar.setGeometry(0, 28, 209, 13);
    bar.setRange(0, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    PaintCounter onWindow, onBar;
    window.installEventFilter(&onWindow);
    bar.installEventFilter(&onBar);

    // Growing tick by tick, a jump, back to empty, a new colour, full: each frame as shown on
    // screen is what a full repaint draws.
    std::vector<std::pair<int, QColor>> steps;
    for (int v = 1; v <= 60; ++v) steps.push_back({v, QColor(0, 0, 128)});
    steps.push_back({100, QColor(0, 0, 128)});
    steps.push_back({0, QColor(0, 0, 128)});
    steps.push_back({30, QColor(255, 255, 0)});
    steps.push_back({120, QColor(255, 255, 0)});
    for (const auto& [value, colour] : steps) {
        SCOPED_TRACE(testing::Message() << "value " << value);
        const int before = bar.filledWidth();
        onBar.painted = QRegion();
        bar.setBarColor(colour);
        bar.setValue(value);
        QApplication::processEvents();
        const QRegion painted = onBar.painted;
        const QImage shown =
            window.screen()
                ->grabWindow(window.winId(), bar.x(), bar.y(), bar.width(), bar.height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        // Grabbing paints the whole bar afresh, away from the screen.
        const QImage full = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown, full);
        // A step of the same colour paints only the columns it changed, and a pixel either side.
        if (colour == QColor(0, 0, 128) && value != 100 && value != 0) {
            const int changed = std::abs(bar.filledWidth() - before);
            EXPECT_LE(painted.boundingRect().width(), changed + 2);
        }
    }
    // The window under the bar was never painted again.
    EXPECT_EQ(onWindow.paints, 0);
}

}  // namespace
