#include "ui/Notifier.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "platform/SessionBus.h"
#include "ui/Unit1.h"

namespace ui {

TNotifier::TNotifier(TForm1& form) : form_(form) { form_.addWatcher(this); }

TNotifier::~TNotifier() { form_.removeWatcher(this); }

void TNotifier::alarmFired(int slot, bool /*rings*/) {
    if (!form_.notifyOn()) return;
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), QStringLiteral("org.tocalet.Tocalet")}};
    // Each firing its own notification (no id to replace), shown as long as the server likes.
    platform::callWithoutReply(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"),
        {QStringLiteral("Tocalet"), 0u, QStringLiteral("tocalet"), QStringLiteral("Tocalet"),
         form_.alarmText(slot), QStringList(), hints, -1});
}

}  // namespace ui
