#include "platform/OuterFrame.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace platform {

TOuterFrame::TOuterFrame(QWidget& window, QSize minOuter, int maxOuterHeight)
    : QObject(&window), window_(window), minOuter_(minOuter), maxOuterHeight_(maxOuterHeight) {
    window_.installEventFilter(this);
    // The window manager may announce a new frame (a maximized one is thinner) after the
    // resize that comes with it, and Qt sends no event for that; so look again a little later.
    recheck_.setSingleShot(true);
    recheck_.setInterval(100);
    connect(&recheck_, &QTimer::timeout, this, &TOuterFrame::takeMargins);
    applyLimits();
}

QRect TOuterFrame::outer() const {
    const QRect client = window_.isMinimized() ? window_.normalGeometry() : window_.geometry();
    return client.marginsAdded(margins_);
}

void TOuterFrame::setOuterPosition(int left, int top) { window_.move(left, top); }

void TOuterFrame::setOuterSize(int width, int height) {
    if (margins_.isNull()) pendingSize_ = QSize(width, height);
    window_.resize(width - margins_.left() - margins_.right(),
                   height - margins_.top() - margins_.bottom());
}

void TOuterFrame::applyLimits() {
    const int dx = margins_.left() + margins_.right();
    const int dy = margins_.top() + margins_.bottom();
    window_.setMinimumSize(std::max(0, minOuter_.width() - dx),
                           std::max(0, minOuter_.height() - dy));
    window_.setMaximumSize(QWIDGETSIZE_MAX, std::max(1, maxOuterHeight_ - dy));
}

void TOuterFrame::takeMargins() {
    const QWindow* handle = window_.windowHandle();
    if (!handle) return;
    const QMargins m = handle->frameMargins();
    if (m == margins_) return;
    margins_ = m;
    applyLimits();
    if (pendingSize_ && !m.isNull()) {
        const QSize size = *pendingSize_;
        pendingSize_.reset();
        setOuterSize(size.width(), size.height());
    }
    // The outer width has changed with the frame even where the client's has not.
    if (onOuterResize) onOuterResize();
}

bool TOuterFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Show:
            case QEvent::WindowStateChange:
            case QEvent::PlatformSurface:
                takeMargins();
                recheck_.start();
                break;
            case QEvent::Resize:
                takeMargins();
                recheck_.start();
                if (onOuterResize) onOuterResize();
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace platform
