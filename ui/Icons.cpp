#include "ui/Icons.h"

#include <QImage>
#include <QPixmap>

#include "IconPixels.inc"

namespace ui {

QIcon programIcon() {
    // The pictures come ready as pixels: decoding them, and asking the image plugins which of
    // them reads PNG, would come before the window is first shown.
    QIcon icon;
    for (const IconPicture& picture : kIconPictures) {
        const QImage image(reinterpret_cast<const uchar*>(picture.pixels), picture.size,
                           picture.size, QImage::Format_ARGB32_Premultiplied);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}  // namespace ui
