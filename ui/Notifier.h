#pragma once

#include <QObject>
#include <QString>

namespace ui {

class StripModel;

// A desktop notification at each firing, when the user has asked for them (拡張 > 通知を表示),
// for a strip that is hidden behind other windows: which mark, its bells and what is left
// until the last one or over it, as "時間2 15:00・2鈴・残り 5:00". A run has one notification,
// which each firing replaces and a Reset withdraws.
class Notifier : public QObject {
public:
    explicit Notifier(StripModel& model);

    // The text of a firing's notification.
    static QString bodyFor(int slot, const QString& time, int bells, bool rings,
                           std::int64_t leftSeconds);

private:
    void onAlarmFired(int slot, const QString& time, int bells, bool rings);
    void send(const QString& body);
    void withdraw();

    StripModel& model_;
    unsigned shownId_ = 0;      // the server's id of the notification shown, 0 for none
    bool waiting_ = false;      // a Notify whose id has not come yet
    QString queued_;            // a newer text, sent once that id is here
    bool withdrawDue_ = false;  // a Reset came while the id was on its way
};

}  // namespace ui
