#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "settings/Presets.h"

class QAction;
class QActionGroup;
class QMenu;
class QWidget;

namespace ui {

class StripModel;

// 拡張 > プリセット: the presets of the settings file, read afresh each time the submenu opens,
// with the one the strip shows now checked; choosing one loads it. Below them プリセットを保存,
// 名前の変更 and 削除 change the list, which the file then holds from the first change on.
class TPresetMenu : public QObject {
public:
    // The submenu is appended to extend; the dialogs open over window.
    TPresetMenu(StripModel& model, QMenu& extend, QWidget& window);

    QMenu* menu() const { return menu_; }
    // The preset items as the submenu showed them last, in menu order.
    const std::vector<QAction*>& presetItems() const { return items_; }
    QAction* saveItem() const { return save_; }
    QAction* renameItem() const { return rename_; }
    QAction* deleteItem() const { return delete_; }

    // A preset's name as a menu item's text: "&" stands for itself, not for an access key.
    static QString itemText(const std::string& name);

private:
    void rebuild();
    void load(const std::string& name);
    void saveCurrent();
    void renamePreset();
    void deletePreset();
    // Reads the list from the file, applies change to it and stores it, in one open and save.
    void changeList(const std::function<void(std::vector<settings::TPreset>&)>& change);
    QStringList names() const;

    StripModel& model_;
    QWidget& window_;
    QMenu* menu_;
    QAction* list_;
    QAction* save_;
    QAction* rename_;
    QAction* delete_;
    // The preset items, owned by their group.
    QActionGroup* group_ = nullptr;
    std::vector<QAction*> items_;
};

}  // namespace ui
