#pragma once

#include <QAbstractSpinBox>
#include <cstdint>

namespace ui {

// A whole-number field whose text is what the user typed: the value is read from the text on
// demand, so a number out of range or a pasted word stays visible until the rules below act.
// Stepping (arrows, Up and Down keys, wheel) moves by 1 and stops at the limits; typing takes
// only digits, signs and the decimal separator; leaving the field brings a number out of range
// to the nearer limit.
class TSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
    Q_PROPERTY(int minValue READ minValue WRITE setMinValue)
    Q_PROPERTY(int maxValue READ maxValue WRITE setMaxValue)
    Q_PROPERTY(int value READ value WRITE setValue)

public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    int minValue() const { return min_; }
    int maxValue() const { return max_; }
    void setMinValue(int v) { min_ = v; }
    void setMaxValue(int v) { max_ = v; }

    // The text read as a settings-file integer; 0 when it is not one.
    int value() const;
    // Shows v brought into the limits, in decimal.
    void setValue(int v);

    void stepBy(int steps) override;

signals:
    // The shown text changed, by the user or the program.
    void textChanged(const QString& text);

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int clamped(std::int64_t v) const;
    static bool typeable(const QString& text);

    int min_ = 0;
    int max_ = 59;
    int wheelRemainder_ = 0;
};

}  // namespace ui
