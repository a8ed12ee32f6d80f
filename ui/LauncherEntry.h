#pragma once

#include <QObject>

namespace ui {

class StripModel;

// The strip's bar and flash in the taskbar or dock, through the launcher-entry signal that they
// read for the program's desktop entry: the bar's share while it has counted, urgent while the
// strip flashes as it counts, nothing after a Reset. A Reset answers the firing, so a flash that
// goes on after it asks for no more attention. A signal goes out only when one of these changes
// as a taskbar shows it, and for the share at most when the counter shows a new second: a
// short bar grows at every tick, and one signal a second is all a taskbar needs.
class LauncherEntry : public QObject {
public:
    explicit LauncherEntry(StripModel& model);

private:
    void update();

    StripModel& model_;
    // What was last sent, the share in hundredths; nothing is sent for an empty, calm strip.
    int percent_ = 0;
    bool urgent_ = false;
    bool answered_ = false;  // a Reset since the last firing
    bool shareDue_ = false;  // a new second shown since the share was last sent
};

}  // namespace ui
