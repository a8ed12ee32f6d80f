#include "ui/PresetMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QWidget>
#include <algorithm>
#include <stdexcept>

#include "platform/SettingsStorage.h"
#include "ui/ErrorBox.h"
#include "ui/PresetDialog.h"
#include "ui/StripModel.h"

namespace ui {

namespace {

QString shown(const std::string& name) { return QString::fromStdString(name); }

std::runtime_error missing(const QString& name) {
    return std::runtime_error(
        QStringLiteral("プリセット「%1」が見つかりません").arg(name).toStdString());
}

}  // namespace

TPresetMenu::TPresetMenu(StripModel& model, QMenu& extend, QWidget& window)
    : QObject(&window), model_(model), window_(window) {
    menu_ = extend.addMenu(QStringLiteral("プリセット(&P)"));
    menu_->setObjectName(QStringLiteral("Presets1"));
    // The items of the presets go before this separator.
    list_ = menu_->addSeparator();
    save_ = menu_->addAction(QStringLiteral("プリセットを保存(&S)..."));
    rename_ = menu_->addAction(QStringLiteral("名前の変更(&M)..."));
    delete_ = menu_->addAction(QStringLiteral("削除(&D)..."));
    save_->setObjectName(QStringLiteral("PresetSave1"));
    rename_->setObjectName(QStringLiteral("PresetRename1"));
    delete_->setObjectName(QStringLiteral("PresetDelete1"));

    connect(menu_, &QMenu::aboutToShow, this, [this] { guarded([this] { rebuild(); }); });
    connect(save_, &QAction::triggered, this, [this] { guarded([this] { saveCurrent(); }); });
    connect(rename_, &QAction::triggered, this, [this] { guarded([this] { renamePreset(); }); });
    connect(delete_, &QAction::triggered, this, [this] { guarded([this] { deletePreset(); }); });
}

QString TPresetMenu::itemText(const std::string& name) {
    return shown(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void TPresetMenu::rebuild() {
    delete group_;
    items_.clear();
    rename_->setEnabled(false);
    delete_->setEnabled(false);
    const std::vector<settings::TPreset> presets = model_.presets();
    const settings::TPreset current = model_.currentSet();
    // One set is shown at a time: a radio mark on the first preset that holds it.
    auto* group = new QActionGroup(menu_);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    bool marked = false;
    for (const settings::TPreset& p : presets) {
        auto* item = new QAction(itemText(p.Name), group);
        item->setCheckable(true);
        if (!marked && settings::sameSet(p, current)) {
            item->setChecked(true);
            marked = true;
        }
        const std::string name = p.Name;
        connect(item, &QAction::triggered, this, [this, name] { guarded([&] { load(name); }); });
        menu_->insertAction(list_, item);
        items_.push_back(item);
    }
    group_ = group;
    list_->setVisible(!items_.empty());
    rename_->setEnabled(!items_.empty());
    delete_->setEnabled(!items_.empty());
}

void TPresetMenu::load(const std::string& name) {
    if (!model_.loadPreset(name)) throw missing(shown(name));
}

QStringList TPresetMenu::names() const {
    QStringList list;
    for (const settings::TPreset& p : model_.presets()) list << shown(p.Name);
    return list;
}

void TPresetMenu::changeList(const std::function<void(std::vector<settings::TPreset>&)>& change) {
    platform::changeSettings(model_.settingsPath(), [&](settings::TSettingsFile& ini) {
        std::vector<settings::TPreset> presets = settings::readPresets(ini);
        change(presets);
        settings::writePresets(ini, presets);
    });
}

void TPresetMenu::saveCurrent() {
    PresetDialog dialog(PresetDialog::Kind::Save, names(), &window_);
    if (dialog.exec() != QDialog::Accepted) return;
    settings::TPreset set = model_.currentSet();
    set.Name = dialog.name().toStdString();
    changeList([&set](std::vector<settings::TPreset>& presets) {
        const auto same =
            std::find_if(presets.begin(), presets.end(),
                         [&](const settings::TPreset& p) { return p.Name == set.Name; });
        if (same != presets.end()) {
            *same = set;
            return;
        }
        if (presets.size() >= static_cast<std::size_t>(settings::kMaxPresets))
            throw std::runtime_error(QStringLiteral("プリセットは%1個までです")
                                         .arg(settings::kMaxPresets)
                                         .toStdString());
        presets.push_back(set);
    });
}

void TPresetMenu::renamePreset() {
    PresetDialog dialog(PresetDialog::Kind::Rename, names(), &window_);
    if (dialog.exec() != QDialog::Accepted) return;
    const std::string from = dialog.chosen().toStdString();
    const std::string to = dialog.name().toStdString();
    changeList([&](std::vector<settings::TPreset>& presets) {
        if (from == to) return;
        if (settings::findPreset(presets, to))
            throw std::runtime_error(
                QStringLiteral("プリセット「%1」はすでにあります").arg(shown(to)).toStdString());
        const auto it = std::find_if(presets.begin(), presets.end(),
                                     [&](const settings::TPreset& p) { return p.Name == from; });
        if (it == presets.end()) throw missing(shown(from));
        it->Name = to;
    });
}

void TPresetMenu::deletePreset() {
    PresetDialog dialog(PresetDialog::Kind::Delete, names(), &window_);
    if (dialog.exec() != QDialog::Accepted) return;
    const std::string name = dialog.chosen().toStdString();
    changeList([&](std::vector<settings::TPreset>& presets) {
        const auto it = std::find_if(presets.begin(), presets.end(),
                                     [&](const settings::TPreset& p) { return p.Name == name; });
        if (it == presets.end()) throw missing(shown(name));
        presets.erase(it);
    });
}

}  // namespace ui
