#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>
#include <string>

#include "ui/Services.h"
#include "ui_OptionsDialog.h"

namespace ui {

// The options dialog: the four alarm rows and the alarm sound. Created for one modal showing;
// exec() gives 1 for OK and 2 for Cancel, Esc or the close box.
class OptionsDialog : public QDialog {
public:
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    OptionsDialog(TServices services, TProgramState& state, QWidget* parent = nullptr);
    ~OptionsDialog() override;

    Ui::OptionsDialog ui;

    // What the file-open dialog is given; FileName keeps the last file chosen in this opening.
    struct TOpenDialog {
        QStringList Filter;
        QString InitialDir;
        QString FileName;
    } OpenDialog1;

    // Cancel, Esc and the close box all come here.
    void reject() override;
    void setVisible(bool visible) override;

private:
    void loadSettings();
    void onSoundEdited();
    void onBrowseClicked();
    void onPlayClicked();
    // Writes the rows and the sound to the settings file.
    void saveSettings();
    void onHelpClicked();
    // The long count raises the minute fields' limit; without it, minutes typed past 59 show
    // how to count past the hour.
    void allowLongMinutes(bool on);
    void showLongCountHint();

    struct TRow {
        TSpinEdit* min;
        TSpinEdit* sec;
        QCheckBox* chk;
        TSpinEdit* bells;
    };
    std::array<TRow, core::kSlots> rows() const;
    void splitSound(const std::string& path);

    TServices services_;
    TProgramState& state_;
    bool minutesBeyond_ = false;  // minutes past 59 were typed without the long count
};

}  // namespace ui
