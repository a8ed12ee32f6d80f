#include "platform/WindowStyle.h"

#include <QWidget>
#include <QWindow>

namespace platform {

namespace {

// Every flag each style gives the native window, as Qt completes them for a window that starts
// with it: the window manager offers the buttons these name, so a style changed in place must
// set them all, not only those that differ from the style before.
constexpr Qt::WindowFlags kStandardFrame =
    Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
    Qt::WindowCloseButtonHint | Qt::WindowFullscreenButtonHint;
constexpr Qt::WindowFlags kToolFrame = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

Qt::WindowFlags styleFlags(bool stayOnTop, bool toolFrame) {
    Qt::WindowFlags f = toolFrame ? kToolFrame : kStandardFrame;
    f.setFlag(Qt::WindowStaysOnTopHint, stayOnTop);
    return f;
}

}  // namespace

void TWindowStyle::apply(bool stayOnTop, bool toolFrame) {
    const Qt::WindowFlags f = styleFlags(stayOnTop, toolFrame);
    if (QWindow* handle = window_.windowHandle()) {
        handle->setFlags(f);
        window_.overrideWindowFlags(handle->flags());
    } else {
        // Not yet a native window: the flags are simply where it will start from.
        window_.setWindowFlags(f);
    }
}

}  // namespace platform
