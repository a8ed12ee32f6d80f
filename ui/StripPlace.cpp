#include "ui/StripPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <optional>

namespace ui {

settings::TWindowSettings currentPlace(const platform::TOuterFrame& frame, bool stayOnTop,
                                       bool smallTitleBar) {
    const QRect r = frame.outer();
    return {.Left = r.left(),
            .Top = r.top(),
            .Width = r.width(),
            .Height = r.height(),
            .Color = 0,
            .StayOnTop = stayOnTop,
            .pumBsNone = smallTitleBar};
}

void restorePlace(platform::TOuterFrame& frame, const settings::TWindowSettings& stored,
                  int handleHeight) {
    // The size first: the window's own size is sane whatever the place stored.
    frame.setOuterSize(stored.Width, stored.Height);
    QList<QRect> areas;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* screen : screens) areas << screen->availableGeometry();
    const std::optional<QRect> onScreen = platform::placeOnScreens(
        QPoint(stored.Left, stored.Top), frame.outer().size(), handleHeight, areas);
    if (onScreen) {
        frame.setOuterPosition(onScreen->left(), onScreen->top());
        frame.setOuterSize(onScreen->width(), stored.Height);
    } else {
        frame.setOuterPosition(stored.Left, stored.Top);
    }
}

}  // namespace ui
