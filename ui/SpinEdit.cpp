#include "ui/SpinEdit.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QWheelEvent>
#include <algorithm>
#include <optional>

#include "settings/SettingsFile.h"

namespace ui {

namespace {

std::optional<std::int32_t> number(const QString& text) {
    return settings::parseIniInteger(text.toStdString());
}

// What a key press would insert into a line edit, by Qt's own rule: printable text that is not
// a Ctrl or Ctrl+Shift shortcut. Control characters (Backspace, Ctrl+V's ^V, Esc) insert nothing.
bool insertsText(const QKeyEvent* event) {
    const QString text = event->text();
    if (text.isEmpty() || !text.front().isPrint()) return false;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return mods != Qt::ControlModifier && mods != (Qt::ControlModifier | Qt::ShiftModifier);
}

// What assistive technology reads of the field: its number and its real limits, and the text it
// shows, which is not the number when it holds letters or a number out of range. Qt's own
// interface for a spin box knows only QSpinBox's range and would report 0 to 0.
class TAccessibleSpinEdit : public QAccessibleWidget,
                            public QAccessibleValueInterface,
                            public QAccessibleTextInterface {
public:
    explicit TAccessibleSpinEdit(TSpinEdit* edit) : QAccessibleWidget(edit, QAccessible::SpinBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The text as shown, read only here: typing goes through the field itself.
    QString text(int start, int end) const override { return shown().mid(start, end - start); }
    int characterCount() const override { return int(shown().size()); }
    int cursorPosition() const override { return lineEdit()->cursorPosition(); }
    void setCursorPosition(int position) override { lineEdit()->setCursorPosition(position); }
    int selectionCount() const override { return lineEdit()->hasSelectedText() ? 1 : 0; }
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index != 0 || !lineEdit()->hasSelectedText()) return;
        *start = lineEdit()->selectionStart();
        *end = *start + int(lineEdit()->selectedText().size());
    }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { lineEdit()->deselect(); }
    void setSelection(int, int start, int end) override {
        lineEdit()->setSelection(start, end - start);
    }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return edit()->text();
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return edit()->value(); }
    void setCurrentValue(const QVariant& value) override { edit()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return edit()->maxValue(); }
    QVariant minimumValue() const override { return edit()->minValue(); }
    QVariant minimumStepSize() const override { return 1; }

private:
    TSpinEdit* edit() const { return static_cast<TSpinEdit*>(widget()); }
    QString shown() const { return edit()->text(); }
    QLineEdit* lineEdit() const { return edit()->findChild<QLineEdit*>(); }
};

QAccessibleInterface* accessibleSpinEdit(const QString& className, QObject* object) {
    auto* edit = qobject_cast<TSpinEdit*>(object);
    if (!edit || className != QLatin1String(TSpinEdit::staticMetaObject.className()))
        return nullptr;
    return new TAccessibleSpinEdit(edit);
}

}  // namespace

TSpinEdit::TSpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
    static const bool accessible = (QAccessible::installFactory(&accessibleSpinEdit), true);
    (void)accessible;
    lineEdit()->setText(QStringLiteral("0"));
    connect(lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        QAccessibleValueChangeEvent changed(this, value());
        QAccessible::updateAccessibility(&changed);
        emit textChanged(text);
    });
    // Digits need no composition; with the input method off, its keys arrive as key presses,
    // which the typing rule sees.
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

int TSpinEdit::value() const { return number(text()).value_or(0); }

void TSpinEdit::setValue(int v) { lineEdit()->setText(QString::number(clamped(v))); }

int TSpinEdit::clamped(std::int64_t v) const {
    return static_cast<int>(std::max<std::int64_t>(min_, std::min<std::int64_t>(v, max_)));
}

void TSpinEdit::stepBy(int steps) {
    if (isReadOnly()) return;
    lineEdit()->setText(QString::number(clamped(std::int64_t{value()} + steps)));
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const {
    // Stepping at a limit is allowed and stays there, so both ways are always open.
    return isReadOnly() ? StepNone : (StepUpEnabled | StepDownEnabled);
}

bool TSpinEdit::typeable(const QString& text) {
    const QString decimalPoint = QLocale().decimalPoint();
    return std::all_of(text.begin(), text.end(), [&](QChar c) {
        return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || decimalPoint.contains(c);
    });
}

void TSpinEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
            stepBy(event->key() == Qt::Key_Up ? 1 : -1);
            event->accept();
            return;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // Only Up and Down step, and by one.
            event->ignore();
            return;
        default:
            break;
    }
    if (insertsText(event) && !typeable(event->text())) {
        QApplication::beep();
        event->accept();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void TSpinEdit::focusOutEvent(QFocusEvent* event) {
    QAbstractSpinBox::focusOutEvent(event);
    // Another window coming to the front or a popup leaves the focus in this field.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    const auto v = number(text());
    if (v && (*v < min_ || *v > max_)) setValue(*v);
}

void TSpinEdit::wheelEvent(QWheelEvent* event) {
    wheelRemainder_ += event->angleDelta().y();
    const int steps = wheelRemainder_ / QWheelEvent::DefaultDeltasPerStep;
    wheelRemainder_ -= steps * QWheelEvent::DefaultDeltasPerStep;
    if (steps != 0) stepBy(steps);
    event->accept();
}

}  // namespace ui
