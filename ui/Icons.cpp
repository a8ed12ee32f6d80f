#include "ui/Icons.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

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

namespace {

class TIconAfterFirstFrame : public QObject {
public:
    explicit TIconAfterFirstFrame(QWidget& window) : QObject(&window) {
        window.installEventFilter(this);
        fallback_.setSingleShot(true);
        connect(&fallback_, &QTimer::timeout, this, &TIconAfterFirstFrame::give);
        fallback_.start(1000);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The frame reaches the screen as the paint ends; the icon follows it from the loop.
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, &TIconAfterFirstFrame::give);
        }
        return false;
    }

private:
    void give() {
        fallback_.stop();
        if (QApplication::windowIcon().isNull()) QApplication::setWindowIcon(programIcon());
        deleteLater();
    }

    QTimer fallback_;
};

}  // namespace

void giveIconAfterFirstFrame(QWidget& window) { new TIconAfterFirstFrame(window); }

}  // namespace ui
