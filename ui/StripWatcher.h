#pragma once

namespace ui {

// Follows what the strip shows from outside its window (the session bus, the taskbar, desktop
// notifications). The window calls these on the event loop's thread, each only on a change
// except barShown, which comes at every tick and asks the watcher to compare for itself.
class IStripWatcher {
public:
    virtual ~IStripWatcher() = default;
    virtual void runningChanged() {}
    // The counter shows another second, or 0 again after a Reset.
    virtual void countShown() {}
    virtual void barShown() {}
    // After a Reset, before the bar and the count are shown again.
    virtual void resetDone() {}
    virtual void alarmFired(int /*slot*/, bool /*rings*/) {}
};

}  // namespace ui
