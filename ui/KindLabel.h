#pragma once

#include <QColor>
#include <QLabel>
#include <optional>

namespace ui {

// The word beside the counter that says what kind of count it shows, 残り or 超過, in the
// counter's colour; hidden for the plain count, so the strip without the remaining-time option
// looks as it always has.
class TKindLabel : public QLabel {
public:
    explicit TKindLabel(QWidget* parent);

    // Shows the word, or hides for an empty one, beside the counter's rectangle.
    void showWord(const QString& word, const std::optional<QColor>& color, const QRect& counter);
    // Keeps beside the counter when that changes size.
    void follow(const QRect& counter);
};

}  // namespace ui
