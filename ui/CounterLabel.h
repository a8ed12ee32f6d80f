#pragma once

#include <QColor>
#include <QLabel>
#include <QString>
#include <optional>

namespace ui {

// The counter: shows the count and names it for a screen reader. With digits all equally wide,
// as in most fonts, new digits keep the counter's width: measuring the text anew every second
// would cost more than the rest of the tick, so it measures only when more than digits change.
class TCounterLabel : public QLabel {
public:
    explicit TCounterLabel(QWidget* parent = nullptr);

    // Shows the count; false, and nothing done, when it is the count shown already.
    bool setCount(const QString& count);

    // While an alarm is signalled, the counter is named by its text, which a screen reader's
    // focus tracking reads out; an empty text names the count again.
    void setAlert(const QString& text);

    // What a screen reader calls the count: "経過時間" until told otherwise (the time left, the
    // time over it).
    void setCaption(const QString& caption);

    // The text in a colour of its own (the overtime's), or in the window's for none; the
    // background, flash included, still comes from the window.
    void setTextColor(const std::optional<QColor>& color);

    // While held, the counter measures nothing and keeps its size; released, it fits what it
    // shows. Measuring the first text loads the fonts, which a window can leave until it is on
    // its way to the screen.
    void holdMeasuring(bool hold);

protected:
    void changeEvent(QEvent* event) override;

private:
    bool evenDigits();
    void fit();
    void name();

    QString shown_;  // the count the text, the name and the size are for
    QString alert_;
    QString caption_ = QStringLiteral("経過時間");
    std::optional<QColor> textColor_;
    std::optional<bool> evenDigits_;  // the font draws every digit equally wide, once measured
    bool held_ = false;
    bool fitDue_ = false;  // a fit was asked for while held
};

}  // namespace ui
