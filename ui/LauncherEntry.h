#pragma once

#include "ui/StripWatcher.h"

namespace ui {

class TForm1;

// The strip's bar and flash in the taskbar or dock, through the launcher-entry signal that they
// read for the program's desktop entry: the bar's share while it has counted, urgent while the
// strip flashes as it counts, nothing after a Reset. A Reset answers the firing, so a flash that
// goes on after it asks for no more attention. A signal goes out only when one of these changes
// as a taskbar shows it, and for the share at most when the counter shows a new second: a
// short bar grows at every tick, and one signal a second is all a taskbar needs.
class TLauncherEntry : public IStripWatcher {
public:
    explicit TLauncherEntry(TForm1& form);
    ~TLauncherEntry() override;
    TLauncherEntry(const TLauncherEntry&) = delete;
    TLauncherEntry& operator=(const TLauncherEntry&) = delete;

    void runningChanged() override { update(); }
    void countShown() override { shareDue_ = true; }
    void barShown() override { update(); }
    void resetDone() override { answered_ = true; }
    void alarmFired(int, bool) override { answered_ = false; }

private:
    void update();

    TForm1& form_;
    // What was last sent, the share in hundredths; nothing is sent for an empty, calm strip.
    int percent_ = 0;
    bool urgent_ = false;
    bool answered_ = false;  // a Reset since the last firing
    bool shareDue_ = false;  // a new second shown since the share was last sent
};

}  // namespace ui
