#include "ui/AlarmAnnouncer.h"

#include <QAccessible>
#include <QWidget>

#include "ui/CounterLabel.h"

namespace ui {

void TAlarmAnnouncer::announce(const QString& text) {
    // An alert carries no text of its own: the bar's description holds it first.
    bar_.setAccessibleDescription(text);
    QAccessibleEvent alert(&bar_, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    QWidget* focus = window_.focusWidget();
    if (focus && focus != &bar_) {
        focus->setAccessibleDescription(text);
        described_ = focus;
    }
    counter_.setAlert(text);
}

void TAlarmAnnouncer::answered() {
    counter_.setAlert({});
    if (described_) described_->setAccessibleDescription({});
    described_ = nullptr;
}

}  // namespace ui
