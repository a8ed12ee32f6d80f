#pragma once

#include <QLabel>
#include <QString>

namespace ui {

// The counter: shows the count and names it for a screen reader. With digits all equally wide,
// as in most fonts, new digits keep the counter's width: measuring the text anew every second
// would cost more than the rest of the tick, so it measures only when more than digits change.
class TCounterLabel : public QLabel {
public:
    explicit TCounterLabel(QWidget* parent = nullptr);

    // Shows the count; false, and nothing done, when it is the count shown already.
    bool setCount(const QString& count);

protected:
    void changeEvent(QEvent* event) override;

private:
    QString shown_;            // the count the text, the name and the size are for
    bool evenDigits_ = false;  // the font draws every digit equally wide
};

}  // namespace ui
