#include "ui/CountPictures.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

#include "core/Contrast.h"
#include "ui/Colors.h"

namespace ui {

namespace {

// An alarm's colour on the window's, such as lime or yellow on light grey, is lost at the back
// of a room: such digits get an outline that stands out from them.
constexpr double kReadable = 3.0;

}  // namespace

void fillBold(QPainter& p, const QPainterPath& path, const QColor& color, int pixelSize) {
    // Merged into one outline first: the face draws some glyphs (such as 8) as contours that
    // cross, and the outline of those leaves a sliver uncovered where they meet.
    const QPainterPath merged = path.simplified();
    p.strokePath(merged,
                 QPen(color, pixelSize * kBoldStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.fillPath(merged, color);
}

void CountPictures::setFont(const QFont& font, qreal devicePixelRatio) {
    if (font == font_ && devicePixelRatio == ratio_) return;
    font_ = font;
    metrics_ = QFontMetricsF(font);
    advances_.clear();
    ratio_ = devicePixelRatio;
    pictures_.clear();
}

void CountPictures::setColors(const QColor& text, const QColor& background) {
    if (text == text_ && background == background_) return;
    // The flash swaps two pairs back and forth: those of the pair before stay, older ones go.
    const std::pair kept(text_.rgba(), background_.rgba());
    text_ = text;
    background_ = background;
    const std::pair now(text_.rgba(), background_.rgba());
    std::erase_if(pictures_, [&](const auto& entry) {
        return entry.second.look != kept && entry.second.look != now;
    });
}

CountPictures::Key CountPictures::keyOf(QChar c, const QRectF& cell, qreal baseline, QPointF* pen) {
    auto advance = advances_.find(c.unicode());
    if (advance == advances_.end())
        advance = advances_.emplace(c.unicode(), metrics_.horizontalAdvance(c)).first;
    const QPointF at(cell.left() + (cell.width() - advance->second) / 2, baseline);
    if (pen) *pen = at;
    // What the picture holds depends on where the pen stands within its pixel and on how far
    // the cell reaches from it, not on which pixel that is.
    return {c.unicode(),  at.x() - std::floor(at.x()), at.y() - std::floor(at.y()), cell.width(),
            text_.rgba(), background_.rgba()};
}

bool CountPictures::has(QChar c, const QRectF& cell, qreal baseline) {
    return pictures_.count(keyOf(c, cell, baseline, nullptr)) > 0;
}

CountPictures::Placed CountPictures::glyph(QChar c, const QRectF& cell, qreal baseline) {
    QPointF pen;
    const Key key = keyOf(c, cell, baseline, &pen);
    const QPoint whole(int(std::floor(pen.x())), int(std::floor(pen.y())));
    auto found = pictures_.find(key);
    if (found == pictures_.end()) {
        const QPointF within = pen - whole;
        QPainterPath path;
        path.addText(within, font_, QString(c));
        const core::Color text = bgrValue(text_);
        const bool outlined = core::contrastRatio(text, bgrValue(background_)) < kReadable;
        const qreal bold = font_.pixelSize() * kBoldStroke;
        const qreal outlineWidth = std::max(2.0, font_.pixelSize() / 25.0) + bold;
        // The ink: the outline's own with half the widest stroke round it, and a pixel for the
        // smoothing of its edge.
        const qreal grow = (outlined ? outlineWidth : bold) / 2 + 1;
        const QRect rect = path.boundingRect().adjusted(-grow, -grow, grow, grow).toAlignedRect();
        // Within the whole pixels of its cell, no other glyph's ink can be under it.
        const QRect cellPixels(
            QPoint(int(std::ceil(cell.left())), int(std::ceil(cell.top()))),
            QPoint(int(std::floor(cell.right())) - 1, int(std::floor(cell.bottom())) - 1));
        Picture made;
        made.look = {text_.rgba(), background_.rgba()};
        made.rect = rect;
        made.opaque = rect.left() + whole.x() >= cellPixels.left() &&
                      rect.right() + whole.x() <= cellPixels.right();
        made.picture = QPixmap(rect.size() * ratio_);
        made.picture.setDevicePixelRatio(ratio_);
        made.picture.fill(made.opaque ? background_ : QColor(Qt::transparent));
        QPainter p(&made.picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-rect.topLeft());
        if (outlined) {
            const bool light =
                core::contrastRatio(text, 0x000000) > core::contrastRatio(text, 0xFFFFFF);
            const QColor outline = light ? QColor(Qt::black) : QColor(Qt::white);
            p.strokePath(path,
                         QPen(outline, outlineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
        fillBold(p, path, text_, font_.pixelSize());
        p.end();
        ++drawn_;
        found = pictures_.insert_or_assign(key, std::move(made)).first;
    }
    return {&found->second.picture, found->second.rect.translated(whole), found->second.opaque};
}

}  // namespace ui
