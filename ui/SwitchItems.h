#pragma once

#include <QObject>

#include "settings/TocaletSettings.h"

class QAction;

namespace ui {

class StripModel;

// The menu's three switches (通知を表示, 残り時間表示, 1時間以上を数える): each flip is saved
// into the settings file at once and then given to the model; the marks show what the model
// holds. The key goes into the file only when the user flips it, so a file never set keeps its
// bytes.
class TSwitchItems : public QObject {
public:
    TSwitchItems(StripModel& model, QAction* notify, QAction* remaining, QAction* longCount,
                 QObject* parent);

    // The marks as the model holds the switches.
    void showModel();

private:
    void connectItem(QAction* item, settings::TSwitch which, void (StripModel::*set)(bool));
    void save(QAction* item, settings::TSwitch which, void (StripModel::*set)(bool), bool on);

    StripModel& model_;
    QAction* notify_;
    QAction* remaining_;
    QAction* longCount_;
};

}  // namespace ui
