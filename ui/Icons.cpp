#include "ui/Icons.h"

#include <QImageReader>
#include <QPixmap>

namespace ui {

QIcon programIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128}) {
        // Read as PNG outright: asking the image plugins what the file is costs the start-up
        // about two milliseconds.
        QImageReader reader(QStringLiteral(":/icons/tocalet-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

}  // namespace ui
