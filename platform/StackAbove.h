#pragma once

class QWidget;

namespace platform {

// Keeps a window above the other windows of its program, full-screen ones too, as window managers
// keep a utility window that belongs to the whole program: openbox and metacity both raise such a
// window to the highest layer among the program's windows, where a fixed stay-on-top is below a
// focused full-screen window. Its window type and transient-for hint are given back at the end.
class TStackAbove {
public:
    explicit TStackAbove(QWidget& window) : window_(window) {}
    ~TStackAbove() { set(false); }
    TStackAbove(const TStackAbove&) = delete;
    TStackAbove& operator=(const TStackAbove&) = delete;

    // The window is to be shown.
    void set(bool above);
    bool active() const { return active_; }

private:
    QWidget& window_;
    bool active_ = false;
    // What the window had before: a transient-for window and a window type, 0 for none.
    unsigned int savedOwner_ = 0;
    unsigned int savedType_ = 0;
};

}  // namespace platform
