#pragma once

#include <QLabel>
#include <array>

#include "core/Alarms.h"

class QProgressBar;

namespace ui {

// The four marks under the bar: each slot's time, placed at its share of the last slot's time.
// A mark that would print over another or past the strip's edge moves aside just enough; where
// the marks cannot all stand side by side in the design's font, they take a smaller one, and
// where not even that is enough, the earliest marks give way to the later ones.
class TMarkRow {
public:
    TMarkRow() = default;
    explicit TMarkRow(std::array<QLabel*, core::kSlots> marks) : marks_(marks) {}

    // The slots' texts and what a screen reader calls each mark.
    void setTexts(const core::TAlarmSchedule& alarms);
    // Fits each mark to its text; from then on, new texts are fitted as they come.
    void measure();
    // Places the marks under the bar, whose width follows the window's outer width, within the
    // window's own width.
    void layOut(const core::TAlarmSchedule& alarms, QProgressBar& bar, int outerWidth,
                int windowWidth);

private:
    // Sets the marks in the font of this pixel size and places them; false, with nothing
    // placed, when they cannot all read whole. Marks not in shown are left out.
    bool place(const core::TAlarmSchedule& alarms, const QProgressBar& bar, int windowWidth,
               int pixelSize, const std::array<bool, core::kSlots>& shown);
    void setPixelSize(int pixelSize);

    std::array<QLabel*, core::kSlots> marks_{};
    bool measured_ = false;
    int pixelSize_ = 0;  // the marks' own font size, 0 for the window's
};

}  // namespace ui
