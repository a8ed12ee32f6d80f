#include "ui/MarkRow.h"

#include <QProgressBar>

#include "core/MarkLayout.h"

namespace ui {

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

void TMarkRow::layOut(const core::TAlarmSchedule& alarms, QProgressBar& bar, int outerWidth) {
    const std::int32_t span = alarms.scheduleSpan();
    bar.resize(core::barWidth(outerWidth, bar.x()), bar.height());
    for (int n = 0; n < core::kSlots; ++n) {
        QLabel* mark = marks_[n];
        const std::int32_t t = core::alarmSeconds(alarms.Alarms[n]);
        mark->move(core::markLeft(bar.x(), bar.width(), mark->width(), t, span), mark->y());
    }
}

}  // namespace ui
