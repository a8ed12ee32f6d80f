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
#include <algorithm>
#include <cmath>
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

// Relative luminance contrast of two colours, as the accessibility guidelines define it.
double contrast(QColor a, QColor b) {
    auto luminance = [](QColor c) {
        auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A bar of 211 x 13 filled to x = 104: the edge of the whole bar at 0, 12 (and x = 210), the
// filled part from x = 1 to 104, y = 1 to 11.
QImage paintedBar(const QColor& color, const QPalette& palette = QApplication::palette()) {
    ui::TProgressBar bar;
    bar.setPalette(palette);
    bar.resize(211, 13);
    bar.setRange(0, 100);
    bar.setValue(50);
    bar.setBarColor(color);
    return bar.grab().toImage();
}

TEST(ProgressBar, TheFilledPartKeepsItsExactColourWithinADarkerEdge) {
    const QColor groove = QApplication::palette().color(QPalette::Button);
    for (const QColor color : {QColor(0, 0, 128), QColor(128, 128, 0), QColor(0, 255, 0),
                               QColor(255, 255, 0), QColor(255, 0, 0)}) {
        SCOPED_TRACE(color.name().toStdString());
        const QImage shot = paintedBar(color);
        for (int x : {2, 60, 103})
            for (int y : {2, 6, 10}) EXPECT_EQ(shot.pixel(x, y), color.rgb()) << x << "," << y;
        const QColor edge = shot.pixelColor(1, 6);
        EXPECT_LT(edge.lightness(), color.lightness());
        for (const QPoint at : {QPoint(104, 6), QPoint(60, 1), QPoint(60, 11), QPoint(1, 1)})
            EXPECT_EQ(shot.pixelColor(at), edge) << at.x() << "," << at.y();
        // Even the lightest fills stand out from the groove by their edge.
        EXPECT_GE(contrast(edge, groove), 3.0);
        for (int x : {105, 150, 209}) EXPECT_EQ(shot.pixel(x, 6), groove.rgb()) << x;
        // The sunken edge stays round the whole bar.
        EXPECT_EQ(shot.pixel(60, 0), QApplication::palette().color(QPalette::Dark).rgb());
        EXPECT_EQ(shot.pixel(60, 12), QApplication::palette().color(QPalette::Light).rgb());
    }
}

TEST(ProgressBar, UnderADarkPaletteTheGrooveLetsNavyShow) {
    QPalette dark(QColor(53, 53, 53), QColor(53, 53, 53));
    dark.setColor(QPalette::ButtonText, QColor(220, 220, 220));
    ASSERT_LT(contrast(QColor(0, 0, 128), dark.color(QPalette::Button)), 2.0)
        << "navy on this palette's button face would hardly show";
    const QImage shot = paintedBar(QColor(0, 0, 128), dark);
    EXPECT_EQ(shot.pixel(60, 6), qRgb(0, 0, 128));
    const QColor groove = shot.pixelColor(150, 6);
    EXPECT_EQ(groove, dark.color(QPalette::ButtonText));
    EXPECT_GE(contrast(QColor(0, 0, 128), groove), 3.0);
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
