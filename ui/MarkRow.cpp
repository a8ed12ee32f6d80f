#include "ui/MarkRow.h"

#include <QProgressBar>
#include <vector>

#include "core/MarkLayout.h"
#include "ui/Fonts.h"

namespace ui {

namespace {

// Apart by a few pixels, two times never read as one.
constexpr int kGap = 3;
// The design's font for the marks, then the smaller ones that narrow strips fall back on.
constexpr int kPixelSizes[] = {0, 11, 10, 9, 8};

}  // namespace

void TMarkRow::setTexts(const core::TAlarmSchedule& alarms) {
    for (int n = 0; n < core::kSlots; ++n) {
        QLabel* mark = marks_[n];
        mark->setText(QString::fromStdString(alarms.markText(n)));
        mark->setAccessibleName(QStringLiteral("時間%1 %2").arg(n + 1).arg(mark->text()).trimmed());
        if (measured_) mark->adjustSize();
    }
}

void TMarkRow::measure() {
    measured_ = true;
    for (QLabel* mark : marks_) mark->adjustSize();
}

void TMarkRow::setPixelSize(int pixelSize) {
    if (pixelSize == pixelSize_) return;
    pixelSize_ = pixelSize;
    for (QLabel* mark : marks_) {
        // Back to the window's font, or one of its own.
        mark->setFont(pixelSize ? designFont(pixelSize) : QFont());
        if (measured_) mark->adjustSize();
    }
}

bool TMarkRow::place(const core::TAlarmSchedule& alarms, const QProgressBar& bar, int windowWidth,
                     int pixelSize, const std::array<bool, core::kSlots>& shown) {
    setPixelSize(pixelSize);
    const std::int32_t span = alarms.scheduleSpan();
    std::vector<std::int32_t> wanted(core::kSlots), widths(core::kSlots);
    // The earlier mark of the same time and text, which prints the same on the same spot.
    std::array<int, core::kSlots> twin{-1, -1, -1, -1};
    for (int n = 0; n < core::kSlots; ++n) {
        const QLabel* mark = marks_[n];
        const std::int32_t t = core::alarmSeconds(alarms.Alarms[n]);
        wanted[n] = core::markLeft(bar.x(), bar.width(), mark->width(), t, span);
        widths[n] = shown[n] && !mark->text().isEmpty() ? mark->width() : 0;
        for (int earlier = 0; earlier < n && twin[n] < 0; ++earlier)
            if (widths[earlier] > 0 && wanted[earlier] == wanted[n] &&
                marks_[earlier]->text() == mark->text())
                twin[n] = earlier;
        if (twin[n] >= 0) widths[n] = 0;
    }
    const auto lefts = core::readableLefts(wanted, widths, windowWidth, kGap);
    if (!lefts) return false;
    for (int n = 0; n < core::kSlots; ++n) {
        QLabel* mark = marks_[n];
        mark->move(twin[n] >= 0 ? (*lefts)[twin[n]] : (*lefts)[n], mark->y());
        mark->setVisible(shown[n]);
    }
    return true;
}

void TMarkRow::layOut(const core::TAlarmSchedule& alarms, QProgressBar& bar, int outerWidth,
                      int windowWidth) {
    bar.resize(core::barWidth(outerWidth, bar.x()), bar.height());
    std::array<bool, core::kSlots> shown{true, true, true, true};
    for (const int size : kPixelSizes)
        if (place(alarms, bar, windowWidth, size, shown)) return;
    // The later a mark, the more it matters: the last is the end of the talk.
    for (;;) {
        int earliest = -1;
        for (int n = 0; n < core::kSlots; ++n) {
            if (!shown[n] || marks_[n]->text().isEmpty()) continue;
            if (earliest < 0 ||
                core::alarmSeconds(alarms.Alarms[n]) < core::alarmSeconds(alarms.Alarms[earliest]))
                earliest = n;
        }
        if (earliest < 0) return;
        shown[earliest] = false;
        if (place(alarms, bar, windowWidth, kPixelSizes[std::size(kPixelSizes) - 1], shown)) return;
    }
}

}  // namespace ui
