// The bar is drawn by the program: the filled part in exactly the bar colour, and a repaint only
// when that part changes by a pixel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QTest>
#include <limits>

#include "ui/ProgressBar.h"

namespace {

struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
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

}  // namespace
