#pragma once

#include <QColor>
#include <QProgressBar>

namespace ui {

// The smooth bar of a classic progress control: a thin sunken edge around the button face, and
// the filled part in exactly the bar colour within a darker edge of one pixel. It repaints only
// when the filled part changes by a pixel, and then only the columns that changed, so a bar that
// steps twice a second over many minutes costs nearly nothing.
class TProgressBar : public QProgressBar {
public:
    explicit TProgressBar(QWidget* parent = nullptr);

    // The bar-colour message: takes effect at once.
    void setBarColor(const QColor& color);
    // The position and maximum in one step, never out of range on the way, and the colour.
    void showProgress(int position, int maximum, const QColor& color);
    QColor barColor() const { return barColor_; }

    // Width in pixels of the filled part inside the edge, for the current value and size.
    int filledWidth() const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The part of the bar that changes when the filled part goes from one width to another.
    QRect changedColumns(int from, int to) const;

    QColor barColor_{0, 0, 128};
    int paintedWidth_ = -1;  // what the last paint filled
};

}  // namespace ui
