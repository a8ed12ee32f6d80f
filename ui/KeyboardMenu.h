#pragma once

class QKeyEvent;
class QMenu;
class QPoint;
class QWidget;

namespace ui {

// Where a window's menu opens from the keyboard: at the middle of the focused control, where Qt
// puts it for the Menu key, or at the window's top-left corner when no control has the focus.
QPoint keyboardMenuPosition(const QWidget& window);

// The keys that open a window's menu, and Return or Enter at a button, which is no default
// button and would otherwise do nothing: true when the key was handled.
bool handleMenuKeys(QWidget& window, QMenu& menu, const QKeyEvent& event);

}  // namespace ui
