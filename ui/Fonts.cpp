#include "ui/Fonts.h"

#include <QStringList>

namespace ui {

namespace {
const QString kDesignFamily = QStringLiteral("ＭＳ Ｐゴシック");
}

void installFontSubstitutions() {
    QFont::insertSubstitutions(kDesignFamily, QStringList{QStringLiteral("IPAPGothic"),
                                                          QStringLiteral("Noto Sans CJK JP")});
}

QFont designFont(int pixelHeight) {
    QFont font(kDesignFamily);
    // Pixels, not points: the screen's DPI leaves the height alone.
    font.setPixelSize(pixelHeight);
    return font;
}

}  // namespace ui
