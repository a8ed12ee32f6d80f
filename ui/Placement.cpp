#include "ui/Placement.h"

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace ui {

namespace {

QMargins frameOf(const QWidget* widget) {
    const QWindow* handle = widget ? widget->windowHandle() : nullptr;
    // A widget has no window handle until its native window is created; that counts as no frame.
    return handle ? handle->frameMargins() : QMargins();
}

QMargins standInFrame(const QWidget& window, const QWidget* owner) {
    if (const QMargins own = frameOf(&window); !own.isNull()) return own;
    if (const QMargins frame = frameOf(owner); !frame.isNull()) return frame;
    const QList<QWindow*> windows = QGuiApplication::topLevelWindows();
    for (const QWindow* w : windows) {
        if (w != window.windowHandle() && w->isVisible() && !w->frameMargins().isNull())
            return w->frameMargins();
    }
    return {};
}

}  // namespace

void centreOnScreen(QWidget& window) {
    // The parent may be a control inside a window, so its top-level window is taken as the owner.
    const QWidget* owner = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    const QRect area = (owner ? owner->screen() : window.screen())->availableGeometry();
    const QMargins frame = standInFrame(window, owner);
    const QSize outer = window.size().grownBy(frame);
    const QPoint outerTopLeft(area.x() + (area.width() - outer.width()) / 2,
                              area.y() + (area.height() - outer.height()) / 2);
    // setGeometry places the client area, so the frame's left and top are added: in an area 1000
    // wide from 0, a 300 wide window with 5 at each side has its outer edge at 345 and its client
    // area at 350.
    window.setGeometry(QRect(outerTopLeft + QPoint(frame.left(), frame.top()), window.size()));
}

void centreClearOfOwner(QWidget& window) {
    centreOnScreen(window);
    const QWidget* owner = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    if (!owner || !owner->isVisible()) return;
    const QRect keep = owner->frameGeometry();
    const QMargins frame = standInFrame(window, owner);
    QRect outer = window.geometry().marginsAdded(frame);
    if (!outer.intersects(keep)) return;
    const QRect area = owner->screen()->availableGeometry();
    if (keep.bottom() + outer.height() <= area.bottom())
        outer.moveTop(keep.bottom() + 1);
    else if (keep.top() - outer.height() >= area.top())
        outer.moveBottom(keep.top() - 1);
    else
        return;
    window.setGeometry(outer.marginsRemoved(frame));
}

}  // namespace ui
