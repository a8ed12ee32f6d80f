#include "ui/AboutBox.h"

#include <QKeyEvent>
#include <QVersionNumber>

#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/Placement.h"

#ifndef TOCALET_VERSION
#error "TOCALET_VERSION, the project's version, comes from the build (resources/help)"
#endif

namespace ui {

AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    ui.setupUi(this);
    setFixedSize(298, 213);
    // The 32-pixel icon, from a larger picture on a scaled screen.
    ui.ProgramIcon->setPixmap(programIcon().pixmap(QSize(32, 32), devicePixelRatioF()));
    setFont(designFont(12));
    ui.ProductName->setFont(designFont(16));
    ui.Version->setFont(designFont(13));
    ui.Version->setText(versionText(QStringLiteral(TOCALET_VERSION)));
    for (QLabel* label : {ui.ProductName, ui.Version, ui.Copyright, ui.Comments})
        label->adjustSize();
    connect(ui.OKButton, &QPushButton::clicked, this, [this] { done(mrOk); });
}

QString AboutBox::versionText(const QString& version) {
    const QVersionNumber v = QVersionNumber::fromString(version);
    return QStringLiteral("Version:%1.%2").arg(v.majorVersion()).arg(v.minorVersion());
}

// Centred at the first showing, and afterwards where the user left it.
void AboutBox::showEvent(QShowEvent* event) {
    if (!event->spontaneous() && !testAttribute(Qt::WA_Moved)) centreOnScreen(*this);
    QDialog::showEvent(event);
}

// The close box ends the showing as Cancel does.
void AboutBox::reject() { done(mrCancel); }

// There is no cancel button, so Esc does nothing.
void AboutBox::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace ui
