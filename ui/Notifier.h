#pragma once

#include <QObject>

namespace ui {

class StripModel;

// A desktop notification with the mark's text at each firing, when the user has asked for them
// (拡張 > 通知を表示), for a strip that is hidden behind other windows.
class Notifier : public QObject {
public:
    explicit Notifier(StripModel& model);

private:
    void onAlarmFired(const QString& text);

    StripModel& model_;
};

}  // namespace ui
