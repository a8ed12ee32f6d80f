#include "ui/Unit3.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVersionNumber>
#include <QWindow>

#include "ui/Fonts.h"
#include "ui/Icons.h"

#ifndef TOCALET_VERSION
#error "TOCALET_VERSION, the project's version, comes from the build (resources/help)"
#endif

namespace ui {

TAboutBox::TAboutBox(QWidget* parent)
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

QString TAboutBox::versionText(const QString& version) {
    const QVersionNumber v = QVersionNumber::fromString(version);
    return QStringLiteral("Version:%1.%2").arg(v.majorVersion()).arg(v.minorVersion());
}

// Centred at the first showing. On X11 a window learns its frame only once it is on the
// screen, so the frame of another window stands in for it; without one the client area is
// centred. Placing the box marks it as placed, and Qt then leaves every later showing where
// the user left it.
void TAboutBox::showEvent(QShowEvent* event) {
    if (!event->spontaneous() && !testAttribute(Qt::WA_Moved)) {
        QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        const QList<QWindow*> windows = QGuiApplication::topLevelWindows();
        for (const QWindow* w : windows) {
            if (!frame.isNull()) break;
            if (w != windowHandle() && w->isVisible()) frame = w->frameMargins();
        }
        const QRect area = screen()->availableGeometry();
        const QSize outer = size().grownBy(frame);
        const QPoint outerTopLeft(area.x() + (area.width() - outer.width()) / 2,
                                  area.y() + (area.height() - outer.height()) / 2);
        setGeometry(QRect(outerTopLeft + QPoint(frame.left(), frame.top()), size()));
    }
    QDialog::showEvent(event);
}

// The close box ends the showing as Cancel does.
void TAboutBox::reject() { done(mrCancel); }

// There is no cancel button, so Esc does nothing.
void TAboutBox::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace ui
