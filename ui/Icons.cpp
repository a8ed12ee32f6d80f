#include "ui/Icons.h"

namespace ui {

QIcon programIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/icons/tocalet-%1.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace ui
