#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {

// The name entry of プリセットを保存, and the choice of a preset for 名前の変更 and 削除. OK stays
// off while the name could not be stored, and the note under the fields says why; saving under
// a name that is taken says that the preset is replaced.
class PresetDialog : public QDialog {
public:
    enum class Kind { Save, Rename, Delete };

    // names: the presets there are, in menu order.
    PresetDialog(Kind kind, QStringList names, QWidget* parent = nullptr);

    // The preset chosen (Rename, Delete) and the name typed (Save, Rename), without the spaces at
    // its ends.
    QString chosen() const;
    QString name() const;

    // The controls, for tests that drive them as a user does; the fields a kind does not use are
    // null.
    struct {
        QComboBox* Preset = nullptr;
        QLineEdit* Name = nullptr;
        QLabel* Note = nullptr;
        QPushButton* OKBtn = nullptr;
        QPushButton* CancelBtn = nullptr;
    } ui;

private:
    void check();

    Kind kind_;
    QStringList names_;
};

}  // namespace ui
