#include "ui/ProgressBar.h"

#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionProgressBar>
#include <algorithm>
#include <cstdint>
#include <limits>

namespace ui {

namespace {

constexpr int kEdge = 1;

// QProgressBar repaints at once on its own whenever a change in value reaches the style's chunk
// width; it judges that from the value it painted last, which only its own paint records. With
// a chunk as wide as the whole range allows it leaves the repaints to us. Qt multiplies the
// width by the range in int, so the width must keep that product within int.
class TNoChunkStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric != PM_ProgressBarChunkWidth)
            return QProxyStyle::pixelMetric(metric, option, widget);
        std::int64_t steps = 1;
        if (const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option))
            steps = std::max<std::int64_t>(1, std::int64_t{bar->maximum} - bar->minimum);
        return static_cast<int>(std::numeric_limits<int>::max() / steps);
    }
};

// The groove is the button face; a dark theme's face would hide a navy bar, so there it is the
// face's light text colour instead.
QColor grooveColor(const QPalette& palette) {
    const QColor face = palette.color(QPalette::Button);
    const QColor text = palette.color(QPalette::ButtonText);
    return text.lightness() > face.lightness() ? text : face;
}

// A one-pixel edge, darker than the fill, just inside the filled part: a light fill (yellow,
// lime) then stands out from a light groove, while the inside keeps the exact bar colour.
void paintFillEdge(QPainter& p, const QRect& filled, const QColor& fill) {
    const QColor edge = fill.darker(200);
    p.fillRect(QRect(filled.left(), filled.top(), filled.width(), 1), edge);
    p.fillRect(QRect(filled.left(), filled.bottom(), filled.width(), 1), edge);
    p.fillRect(QRect(filled.left(), filled.top(), 1, filled.height()), edge);
    p.fillRect(QRect(filled.right(), filled.top(), 1, filled.height()), edge);
}

}  // namespace

TProgressBar::TProgressBar(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);  // no text is drawn, and a shown percentage would repaint too
    auto* style = new TNoChunkStyle;
    style->setParent(this);
    setStyle(style);
    connect(this, &QProgressBar::valueChanged, this, [this] {
        const int filled = filledWidth();
        if (filled == paintedWidth_) return;
        if (paintedWidth_ < 0) {
            update();
            return;
        }
        update(changedColumns(paintedWidth_, filled));
    });
}

QRect TProgressBar::changedColumns(int from, int to) const {
    // The columns between the two ends of the filled part, and one beyond each: whatever is
    // drawn along the end of the filled part, such as an outline, moves with it.
    const int left = kEdge + std::min(from, to) - 1;
    const int right = kEdge + std::max(from, to) + 1;
    return QRect(left, 0, right - left, height()).intersected(rect());
}

void TProgressBar::setBarColor(const QColor& color) {
    if (color == barColor_) return;
    barColor_ = color;
    update();
}

int TProgressBar::filledWidth() const {
    const std::int64_t span = std::int64_t{maximum()} - minimum();
    const std::int64_t inner = std::max(0, width() - 2 * kEdge);
    if (span <= 0) return value() >= maximum() ? static_cast<int>(inner) : 0;
    const std::int64_t done = std::clamp<std::int64_t>(std::int64_t{value()} - minimum(), 0, span);
    return static_cast<int>(done * inner / span);
}

void TProgressBar::showEvent(QShowEvent* event) {
    QProgressBar::showEvent(event);
    // Every pixel is painted here, so nothing under the bar need be painted first. Polishing,
    // on the way to the first show, clears the attribute.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, grooveColor(palette()));
    // The sunken edge: shadow above and to the left, light below and to the right. Rectangles,
    // not lines: the raster engine fills those itself, where lines go to its thread pool.
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor light = palette().color(QPalette::Light);
    p.fillRect(QRect(0, 0, r.width(), kEdge), shadow);
    p.fillRect(QRect(0, 0, kEdge, r.height()), shadow);
    p.fillRect(QRect(0, r.height() - kEdge, r.width(), kEdge), light);
    p.fillRect(QRect(r.width() - kEdge, kEdge, kEdge, r.height() - kEdge), light);
    paintedWidth_ = filledWidth();
    if (paintedWidth_ > 0) {
        const QRect filled(kEdge, kEdge, paintedWidth_, r.height() - 2 * kEdge);
        p.fillRect(filled, barColor_);
        paintFillEdge(p, filled, barColor_);
    }
}

void TProgressBar::showProgress(int position, int maximum, const QColor& color) {
    // The position goes in before a lower maximum and after a higher one: out of its range, Qt
    // would reset the bar and repaint it at once.
    if (maximum < this->maximum()) {
        setValue(position);
        setMaximum(maximum);
    } else {
        setMaximum(maximum);
        setValue(position);
    }
    setBarColor(color);
}

}  // namespace ui
