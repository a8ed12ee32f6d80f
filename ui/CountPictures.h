#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QPixmap>
#include <QRect>
#include <QRectF>
#include <QString>
#include <map>
#include <tuple>
#include <utility>

class QPainter;

namespace ui {

// The design face has no bold of its own, and Qt's made-up bold does not reach the outlines
// that large text is drawn from: the outline is drawn thicker instead, by this share of the
// pixel size, the same with any face.
inline constexpr qreal kBoldStroke = 1.0 / 22;

// Fills the outline of path in color, made bold for text of that pixel size.
void fillBold(QPainter& p, const QPainterPath& path, const QColor& color, int pixelSize);

// The large count's digits and separators, each drawn once into a picture of its ink alone, for
// one font and pair of colours and its place within a pixel: a second's tick then copies the
// picture of the digit that changed, where drawing the bold outline of a glyph of a screen's
// height costs milliseconds. Cells a whole number of pixels apart share their pictures.
class CountPictures {
public:
    // A glyph's picture and where it goes, in the coordinates its cell was given in.
    struct Placed {
        const QPixmap* picture = nullptr;
        QRect rect;
        // Its background is painted in, and it lies within its cell: it is copied, not blended,
        // and nothing of its neighbours is under it.
        bool opaque = false;
    };

    // What the pictures are drawn with. Another font forgets every picture; other colours
    // forget all but those of the colours before.
    void setFont(const QFont& font, qreal devicePixelRatio);
    void setColors(const QColor& text, const QColor& background);

    // c centred in cell, on the baseline at that height: drawn the first time it is asked for.
    Placed glyph(QChar c, const QRectF& cell, qreal baseline);
    bool has(QChar c, const QRectF& cell, qreal baseline);
    // How many pictures have been drawn since it was made.
    int drawn() const { return drawn_; }

private:
    struct Picture {
        QPixmap picture;
        QRect rect;  // from the pen's whole pixel
        bool opaque = false;
        std::pair<QRgb, QRgb> look;  // the colours it was drawn in
    };
    // The glyph, where its pen stands within its pixel, its cell's width, and its colours.
    using Key = std::tuple<char16_t, qreal, qreal, qreal, QRgb, QRgb>;
    Key keyOf(QChar c, const QRectF& cell, qreal baseline, QPointF* pen);

    QFont font_;
    QFontMetricsF metrics_{QFont()};
    qreal ratio_ = 1;
    QColor text_;
    QColor background_;
    std::map<Key, Picture> pictures_;
    std::map<char16_t, qreal> advances_;  // in font_
    int drawn_ = 0;
};

}  // namespace ui
