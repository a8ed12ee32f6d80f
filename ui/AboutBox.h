#pragma once

#include <QDialog>

#include "ui_AboutBox.h"

class QKeyEvent;
class QShowEvent;

namespace ui {

// The About box: icon, product name, version and two lines about the makers. One object for
// the whole run, shown modally: exec() gives 1 for OK or Enter, 2 for the close box.
class AboutBox : public QDialog {
public:
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    explicit AboutBox(QWidget* parent = nullptr);

    Ui::AboutBox ui;

    // "Version:" with the major and minor number of a version text such as "1.0.0.0".
    static QString versionText(const QString& version);

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace ui
