#include "ui/FlashLook.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace ui {

namespace {

// Gives the widget a brush of its own for every role. Palettes set on the window then stop at
// it: the style caches a button's pixmaps per palette, and each palette a widget inherits is a
// new one, so every inversion of the flash would otherwise add to that cache.
void pinPalette(QWidget* widget) {
    QPalette own = QApplication::palette(widget);
    for (int g = 0; g < QPalette::NColorGroups; ++g) {
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto group = static_cast<QPalette::ColorGroup>(g);
            const auto role = static_cast<QPalette::ColorRole>(r);
            own.setBrush(group, role, own.brush(group, role));
        }
    }
    widget->setPalette(own);
}

}  // namespace

TFlashLook::TFlashLook(QWidget& window, std::initializer_list<QWidget*> pinned)
    : QObject(&window),
      window_(window),
      pinned_(pinned),
      background_(window.palette().color(QPalette::Window)) {
    pin();
    // Qt 6.4 tells a new system palette, as a change of desktop theme brings, to the
    // application alone: no widget receives that event.
    QCoreApplication::instance()->installEventFilter(this);
}

void TFlashLook::setBackground(const QColor& background) {
    if (background != background_) built_ = false;
    background_ = background;
    apply();
}

void TFlashLook::invert(bool sequenceEnds) {
    inverted_ = !inverted_ && !sequenceEnds;
    apply();
}

void TFlashLook::showNormal() {
    if (!inverted_) return;
    inverted_ = false;
    apply();
}

void TFlashLook::setInverted(bool inverted) {
    if (inverted == inverted_) return;
    inverted_ = inverted;
    apply();
}

void TFlashLook::pin() {
    for (QWidget* w : pinned_) pinPalette(w);
}

void TFlashLook::apply() {
    if (!built_) {
        built_ = true;
        normalLook_ = QApplication::palette(&window_);
        normalLook_.setColor(QPalette::Window, background_);
        invertedLook_ = normalLook_;
        invertedLook_.setColor(QPalette::Window, normalLook_.color(QPalette::WindowText));
        invertedLook_.setColor(QPalette::WindowText, background_);
    }
    window_.setAutoFillBackground(true);
    window_.setPalette(inverted_ ? invertedLook_ : normalLook_);
}

bool TFlashLook::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ApplicationPaletteChange &&
        watched == QCoreApplication::instance()) {
        pin();
        built_ = false;
        apply();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ui
