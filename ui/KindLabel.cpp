#include "ui/KindLabel.h"

namespace ui {

namespace {

// What a screen reader calls the word while it is hidden: the plain count.
const QString kPlainCount = QStringLiteral("経過");

}  // namespace

TKindLabel::TKindLabel(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("laKind"));
    setAccessibleName(kPlainCount);
    hide();
}

void TKindLabel::showWord(const QString& word, const std::optional<QColor>& color,
                          const QRect& counter) {
    // Each new name goes out on the accessibility bus: only a change is told.
    const QString name = word.isEmpty() ? kPlainCount : word;
    if (accessibleName() != name) setAccessibleName(name);
    if (word.isEmpty()) {
        hide();
        return;
    }
    setText(word);
    QPalette p;
    if (color) p.setColor(QPalette::WindowText, *color);
    setPalette(p);
    adjustSize();
    follow(counter);
    show();
}

void TKindLabel::follow(const QRect& counter) {
    move(counter.right() + 5, counter.center().y() - height() / 2);
}

}  // namespace ui
