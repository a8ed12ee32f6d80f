#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>
#include <string>

#include "ui/Services.h"
#include "ui_Unit2.h"

namespace ui {

// The options dialog: the four alarm rows and the alarm sound. Created for one modal showing;
// exec() gives 1 for OK and 2 for Cancel, Esc or the close box.
class TForm2 : public QDialog {
public:
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    TForm2(TServices services, TProgramState& state, QWidget* parent = nullptr);
    ~TForm2() override;

    Ui::Form2 ui;

    // What the file-open dialog is given; FileName keeps the last file chosen in this opening.
    struct TOpenDialog {
        QStringList Filter;
        QString InitialDir;
        QString FileName;
    } OpenDialog1;

    // Handlers, public so that tests drive them as the event loop does.
    void FormCreate();
    void ComboBox1Change();
    void OpenBtnClick();
    void ButtonPlayClick();
    void OKBtnClick();
    void HelpBtnClick();
    void FormDestroy();

    // Cancel, Esc and the close box all come here.
    void reject() override;
    void setVisible(bool visible) override;

private:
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
};

}  // namespace ui
