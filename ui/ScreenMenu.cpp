#include "ui/ScreenMenu.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <string>
#include <vector>

#include "settings/ScreenChoice.h"
#include "ui/ErrorBox.h"

namespace ui {

namespace {

std::vector<std::string> screenNames() {
    std::vector<std::string> names;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* s : screens) names.push_back(s->name().toStdString());
    return names;
}

std::size_t indexOf(const QScreen& screen) {
    return static_cast<std::size_t>(QGuiApplication::screens().indexOf(&screen));
}

}  // namespace

QString screenItemText(const QScreen& screen) {
    const QSize size = screen.geometry().size();
    const QString name =
        QString::fromStdString(settings::screenLabel(screenNames(), indexOf(screen)));
    return QStringLiteral("%1 (%2×%3)").arg(name).arg(size.width()).arg(size.height());
}

QString screenKey(const QScreen& screen) {
    return QString::fromStdString(settings::screenKey(screenNames(), indexOf(screen)));
}

QScreen* screenForKey(const QString& key) {
    const std::optional<std::size_t> found = settings::findScreen(screenNames(), key.toStdString());
    return found ? QGuiApplication::screens().value(static_cast<qsizetype>(*found)) : nullptr;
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
