#pragma once

#include <QPointer>
#include <QString>

class QWidget;

namespace ui {

class TCounterLabel;

// Tells a screen reader of each firing and takes it back once the alarm is answered. The bar
// raises an alert with the alarm's text; Qt 6.4's bridge to the accessibility bus drops alerts
// and passes on a change of description, which a screen reader speaks for the control that has
// the focus, so that control carries the text too. Meanwhile the counter is named by it.
class TAlarmAnnouncer {
public:
    TAlarmAnnouncer(QWidget& window, QWidget& bar, TCounterLabel& counter)
        : window_(window), bar_(bar), counter_(counter) {}

    void announce(const QString& text);
    // A Reset, a Stop or the flash's end.
    void answered();

private:
    QWidget& window_;
    QWidget& bar_;
    TCounterLabel& counter_;
    QPointer<QWidget> described_;  // the focused control that carries the text
};

}  // namespace ui
