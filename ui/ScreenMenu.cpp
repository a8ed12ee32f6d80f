#include "ui/ScreenMenu.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include "ui/ErrorBox.h"

namespace ui {

QString screenItemText(const QScreen& screen) {
    const QSize size = screen.geometry().size();
    return QStringLiteral("%1 (%2×%3)").arg(screen.name()).arg(size.width()).arg(size.height());
}

TScreenMenu::TScreenMenu(const QString& title, QWidget* parent) : QMenu(title, parent) {
    setObjectName(QStringLiteral("AudienceScreen1"));
    connect(this, &QMenu::aboutToShow, this, &TScreenMenu::fill);
}

void TScreenMenu::fill() {
    clear();
    const QScreen* checked = current ? current() : nullptr;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* s : screens) {
        QAction* item = addAction(screenItemText(*s));
        item->setCheckable(true);
        item->setChecked(s == checked);
        // The screen may be gone by the time the item is chosen.
        const QPointer<QScreen> screen(s);
        connect(item, &QAction::triggered, this, [this, screen] {
            if (screen && onChosen) guarded([&] { onChosen(screen); });
        });
    }
}

}  // namespace ui
