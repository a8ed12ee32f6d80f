#pragma once

#include <QLabel>
#include <array>

#include "core/Alarms.h"

class QProgressBar;

namespace ui {

// The four marks under the bar: each slot's time, placed at its share of the last slot's time.
class TMarkRow {
public:
    TMarkRow() = default;
    explicit TMarkRow(std::array<QLabel*, core::kSlots> marks) : marks_(marks) {}

    // The slots' texts and what a screen reader calls each mark.
    void setTexts(const core::TAlarmSchedule& alarms);
    // Fits each mark to its text; from then on, new texts are fitted as they come.
    void measure();
    // Places the marks under the bar, whose width follows the window's outer width.
    void layOut(const core::TAlarmSchedule& alarms, QProgressBar& bar, int outerWidth);

private:
    std::array<QLabel*, core::kSlots> marks_{};
    bool measured_ = false;
};

}  // namespace ui
