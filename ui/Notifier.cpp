#include "ui/Notifier.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "platform/SessionBus.h"
#include "ui/StripModel.h"

namespace ui {

Notifier::Notifier(StripModel& model) : model_(model) {
    connect(&model_, &StripModel::alarmFired, this,
            [this](int, const QString& text) { onAlarmFired(text); });
}

void Notifier::onAlarmFired(const QString& text) {
    if (!model_.notify()) return;
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), QStringLiteral("org.tocalet.Tocalet")}};
    // Each firing its own notification (no id to replace), shown as long as the server likes.
    platform::callWithoutReply(QStringLiteral("org.freedesktop.Notifications"),
                               QStringLiteral("/org/freedesktop/Notifications"),
                               QStringLiteral("org.freedesktop.Notifications"),
                               QStringLiteral("Notify"),
                               {QStringLiteral("Tocalet"), 0u, QStringLiteral("tocalet"),
                                QStringLiteral("Tocalet"), text, QStringList(), hints, -1});
}

}  // namespace ui
