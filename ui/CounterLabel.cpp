#include "ui/CounterLabel.h"

#include <QEvent>
#include <QFontMetrics>

namespace ui {

namespace {

bool hasEvenDigits(const QFontMetrics& metrics) {
    const int width = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char c = '1'; c <= '9'; ++c)
        if (metrics.horizontalAdvance(QLatin1Char(c)) != width) return false;
    return true;
}

// QChar::isDigit would also accept digits of other scripts, whose widths hasEvenDigits does not
// measure.
bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Whether the two texts differ only in which digit stands at some places.
bool onlyDigitsDiffer(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // "00:59" to "01:00" passes; a digit in place of a space or sign does not.
        if (a[i] != b[i] && !(isAsciiDigit(a[i]) && isAsciiDigit(b[i]))) return false;
    }
    return true;
}

}  // namespace

TCounterLabel::TCounterLabel(QWidget* parent) : QLabel(parent) {}

// setCount asks this last, so the font stays unmeasured while a fit is due.
bool TCounterLabel::evenDigits() {
    if (!evenDigits_) evenDigits_ = hasEvenDigits(fontMetrics());
    return *evenDigits_;
}

void TCounterLabel::fit() {
    if (held_) {
        fitDue_ = true;
        return;
    }
    adjustSize();
}

void TCounterLabel::holdMeasuring(bool hold) {
    held_ = hold;
    if (hold || !fitDue_) return;
    fitDue_ = false;
    adjustSize();
}

bool TCounterLabel::setCount(const QString& count) {
    if (count == shown_) return false;
    // A size still to be fitted is fitted whatever the digits.
    const bool sameWidth = !fitDue_ && onlyDigitsDiffer(shown_, count) && evenDigits();
    // Set after the comparison with the old count and before name(), which reads it.
    shown_ = count;
    setText(count);
    name();
    if (!sameWidth) fit();
    return true;
}

void TCounterLabel::setAlert(const QString& text) {
    if (text == alert_) return;
    alert_ = text;
    name();
}

void TCounterLabel::setCaption(const QString& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    name();
}

void TCounterLabel::name() {
    setAccessibleName(alert_.isEmpty() ? caption_ + QLatin1Char(' ') + shown_ : alert_);
}

void TCounterLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() != QEvent::FontChange) return;
    evenDigits_.reset();
    // The size fits the count in the old font.
    if (!shown_.isEmpty()) fit();
}

void TCounterLabel::setTextColor(const std::optional<QColor>& color) {
    if (color == textColor_) return;
    textColor_ = color;
    // Back to the window's palette, flash included, or only the text's colour of its own.
    QPalette p;
    if (color) p.setColor(QPalette::WindowText, *color);
    setPalette(p);
}

}  // namespace ui
