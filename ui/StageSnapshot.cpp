#include "ui/StageSnapshot.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "ui/AudienceWindow.h"
#include "ui/StripModel.h"

namespace ui {

namespace {

QString kindName(StripModel::CountKind kind) {
    switch (kind) {
        case StripModel::CountKind::Remaining:
            return QStringLiteral("remaining");
        case StripModel::CountKind::Overtime:
            return QStringLiteral("overtime");
        case StripModel::CountKind::Count:
            break;
    }
    return QStringLiteral("count");
}

QString hex(const QColor& c) { return c.name(QColor::HexRgb); }

}  // namespace

QByteArray stageSnapshot(const StripModel& model, qint64 sentAtMs) {
    const core::TAlarmSchedule& alarms = model.alarms();
    const core::TNextMark mark = core::nextMark(alarms, model.elapsedMs());
    QJsonValue next = QJsonValue::Null;
    if (mark.slot >= 0)
        next = QJsonObject{
            {QStringLiteral("slot"), mark.slot},
            {QStringLiteral("text"), QString::fromStdString(alarms.markText(mark.slot))},
            {QStringLiteral("bells"), alarms.Bells[std::size_t(mark.slot)]}};
    QJsonValue endIn = QJsonValue::Null;
    if (mark.lastMs > mark.inHourMs) endIn = qint64(mark.lastMs - mark.inHourMs);
    QString kindText = kindWord(model.kind());
    if (kindText.isEmpty()) kindText = QStringLiteral("経過");
    const TAudienceColours colours = audienceColours(model);
    const QJsonObject state{
        {QStringLiteral("running"), model.running()},
        {QStringLiteral("elapsedMs"), model.elapsedMs()},
        {QStringLiteral("text"), model.text()},
        {QStringLiteral("kind"), kindName(model.kind())},
        {QStringLiteral("kindText"), kindText},
        {QStringLiteral("share"), model.barShare()},
        {QStringLiteral("colour"), hex(model.barColor())},
        {QStringLiteral("background"), hex(model.background())},
        {QStringLiteral("textColour"), hex(colours.text)},
        {QStringLiteral("digitsBackground"), hex(colours.background)},
        {QStringLiteral("flashing"), model.flashing()},
        {QStringLiteral("inverted"), model.inverted()},
        {QStringLiteral("alarm"), model.lastAlarm()},
        {QStringLiteral("bells"), model.lastAlarm() >= 0 ? model.lastBells() : 0},
        {QStringLiteral("next"), next},
        {QStringLiteral("endInMs"), endIn},
        {QStringLiteral("message"), model.message()},
        {QStringLiteral("messageBlinks"), model.messageBlinks()},
        {QStringLiteral("sentAt"), sentAtMs},
    };
    return QJsonDocument(state).toJson(QJsonDocument::Compact);
}

}  // namespace ui
