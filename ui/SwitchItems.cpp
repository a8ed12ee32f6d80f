#include "ui/SwitchItems.h"

#include <QAction>

#include "platform/SettingsStorage.h"
#include "ui/ErrorBox.h"
#include "ui/StripModel.h"

namespace ui {

TSwitchItems::TSwitchItems(StripModel& model, QAction* notify, QAction* remaining,
                           QAction* longCount, QObject* parent)
    : QObject(parent),
      model_(model),
      notify_(notify),
      remaining_(remaining),
      longCount_(longCount) {
    connectItem(notify_, settings::TSwitch::Notify, &StripModel::setNotify);
    connectItem(remaining_, settings::TSwitch::Remaining, &StripModel::setRemaining);
    connectItem(longCount_, settings::TSwitch::LongCount, &StripModel::setLongCount);
    connect(&model_, &StripModel::optionsChanged, this, &TSwitchItems::showModel);
}

void TSwitchItems::showModel() {
    notify_->setChecked(model_.notify());
    remaining_->setChecked(model_.remaining());
    longCount_->setChecked(model_.longCount());
}

void TSwitchItems::connectItem(QAction* item, settings::TSwitch which,
                               void (StripModel::*set)(bool)) {
    connect(item, &QAction::triggered, this, [this, item, which, set] {
        // Qt has flipped the mark already; it changes only once the file holds the switch.
        const bool on = item->isChecked();
        item->setChecked(!on);
        guarded([this, item, which, set, on] { save(item, which, set, on); });
    });
}

void TSwitchItems::save(QAction* item, settings::TSwitch which, void (StripModel::*set)(bool),
                        bool on) {
    platform::changeSettings(model_.settingsPath(), [which, on](settings::TSettingsFile& ini) {
        settings::writeSwitch(ini, which, on);
    });
    (model_.*set)(on);
    item->setChecked(on);
}

}  // namespace ui
