#include "platform/WindowStyle.h"

#include <QWidget>
#include <QWindow>

namespace platform {

namespace {

constexpr Qt::WindowFlags kToolFrame =
    Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

}  // namespace

void TWindowStyle::apply(bool stayOnTop, bool toolFrame) {
    QWindow* handle = window_.windowHandle();
    if (!handle) {
        // Not yet a native window: the flags are simply where it will start from.
        Qt::WindowFlags f = toolFrame ? kToolFrame : Qt::Window;
        f.setFlag(Qt::WindowStaysOnTopHint, stayOnTop);
        window_.setWindowFlags(f);
    } else {
        if (stayOnTop != stayOnTop_) handle->setFlag(Qt::WindowStaysOnTopHint, stayOnTop);
        if (toolFrame != toolFrame_) {
            Qt::WindowFlags f = handle->flags() & ~(Qt::WindowType_Mask | kToolFrame);
            f |= toolFrame ? kToolFrame : Qt::Window;
            handle->setFlags(f);
        }
        window_.overrideWindowFlags(handle->flags());
    }
    stayOnTop_ = stayOnTop;
    toolFrame_ = toolFrame;
}

}  // namespace platform
