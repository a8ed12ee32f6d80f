#pragma once

class QWidget;

namespace platform {

// A top-level window's two style options: staying on top, and the tool frame with only a title
// and a close box. A shown window is changed in place through its native window, which keeps it
// shown, where it is, with the same X id; setting the widget's flags would hide it and, for
// stay-on-top, replace its X window. The widget's flags are then told without a new native
// window. Each style sets its complete flags, the same in place as at the start.
class TWindowStyle {
public:
    explicit TWindowStyle(QWidget& window) : window_(window) {}

    void apply(bool stayOnTop, bool toolFrame);

private:
    QWidget& window_;
};

}  // namespace platform
