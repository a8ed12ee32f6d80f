#include "ui/KeyboardMenu.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>

namespace ui {

QPoint keyboardMenuPosition(const QWidget& window) {
    const QWidget* focus = window.focusWidget();
    if (focus && focus != &window && focus->isVisible())
        return focus->mapToGlobal(focus->rect().center());
    return window.mapToGlobal(QPoint(0, 0));
}

bool handleMenuKeys(QWidget& window, QMenu& menu, const QKeyEvent& event) {
    // X11 turns the Menu key into a context-menu event before this key press, which then goes to
    // the open menu; elsewhere, and for Shift+F10 everywhere, the menu opens here.
    if (event.key() == Qt::Key_Menu ||
        (event.key() == Qt::Key_F10 && event.modifiers() == Qt::ShiftModifier)) {
        menu.popup(keyboardMenuPosition(window));
        return true;
    }
    auto* button = qobject_cast<QPushButton*>(window.focusWidget());
    const bool plain = (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (button && plain && (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter)) {
        button->click();
        return true;
    }
    return false;
}

}  // namespace ui
