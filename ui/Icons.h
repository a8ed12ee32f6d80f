#pragma once

#include <QIcon>

namespace ui {

// The program's icon in every size it ships, so that each use, at any screen scale, draws from
// the nearest picture instead of stretching a small one.
QIcon programIcon();

}  // namespace ui
