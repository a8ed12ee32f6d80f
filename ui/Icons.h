#pragma once

#include <QIcon>

class QWidget;

namespace ui {

// The program's icon in every size it ships, so that each use, at any screen scale, draws from
// the nearest picture instead of stretching a small one.
QIcon programIcon();

// Makes the program's icon the application's once the window has drawn its first frame, or after
// a second if it draws none (it may start minimized). A window manager reads every size of the
// icon as it takes in a window; given with the window, that holds up the window's first sight.
void giveIconAfterFirstFrame(QWidget& window);

}  // namespace ui
