#include "ui/Notifier.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <cstdlib>

#include "core/Remaining.h"
#include "platform/SessionBus.h"
#include "ui/StripModel.h"

namespace ui {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// "5:00", "0:07", "1:02:03": minutes without a leading zero, as one says a time span.
QString spanText(std::int64_t seconds) {
    const std::int64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(h)
            .arg(m, 2, 10, QLatin1Char('0'))
            .arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

}  // namespace

Notifier::Notifier(StripModel& model) : model_(model) {
    connect(&model_, &StripModel::alarmFired, this, &Notifier::onAlarmFired);
    connect(&model_, &StripModel::resetDone, this, &Notifier::withdraw);
}

QString Notifier::bodyFor(int slot, const QString& time, int bells, bool rings,
                          std::int64_t leftSeconds) {
    QString body = QStringLiteral("時間%1 %2").arg(slot + 1).arg(time);
    if (rings) body += QStringLiteral("・%1鈴").arg(bells);
    body += leftSeconds >= 0 ? QStringLiteral("・残り ") + spanText(leftSeconds)
                             : QStringLiteral("・超過 ") + spanText(-leftSeconds);
    return body;
}

void Notifier::onAlarmFired(int slot, const QString& time, int bells, bool rings) {
    if (!model_.notify()) return;
    const std::optional<core::TRemainingTarget> last = core::remainingTarget(model_.alarms());
    const std::int64_t shown = model_.elapsedMs() / 1000;
    const std::int64_t left = last ? last->seconds - shown : 0;
    send(bodyFor(slot, time, bells, rings, left));
}

void Notifier::send(const QString& body) {
    if (waiting_) {
        queued_ = body;
        return;
    }
    waiting_ = true;
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), QStringLiteral("org.tocalet.Tocalet")}};
    // Shown as long as the server likes; the run's earlier one, if any, is replaced.
    platform::callWithReply(kService, kPath, kService, QStringLiteral("Notify"),
                            {QStringLiteral("Tocalet"), shownId_, QStringLiteral("tocalet"),
                             QStringLiteral("Tocalet"), body, QStringList(), hints, -1},
                            this, [this](const QVariantList& reply) {
                                waiting_ = false;
                                if (!reply.isEmpty()) shownId_ = reply.first().toUInt();
                                if (withdrawDue_) {
                                    withdrawDue_ = false;
                                    queued_.clear();
                                    withdraw();
                                } else if (!queued_.isEmpty()) {
                                    send(std::exchange(queued_, QString()));
                                }
                            });
}

void Notifier::withdraw() {
    if (waiting_) {
        withdrawDue_ = true;
        return;
    }
    if (shownId_ == 0) return;
    platform::callWithoutReply(kService, kPath, kService, QStringLiteral("CloseNotification"),
                               {std::exchange(shownId_, 0u)});
}

}  // namespace ui
