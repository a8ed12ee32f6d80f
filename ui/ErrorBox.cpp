#include "ui/ErrorBox.h"

#include <QApplication>
#include <QMessageBox>

namespace ui {

namespace {
constexpr char kTitleProperty[] = "tocaletTitle";
}

// Kept on the application object rather than as Qt's display name: Qt appends the display
// name to every other window's title, which would turn "オプション" into "オプション — 00:05 …".
QString applicationTitle() { return qApp ? qApp->property(kTitleProperty).toString() : QString(); }

void setApplicationTitle(const QString& title) {
    if (qApp) qApp->setProperty(kTitleProperty, title);
}

QString standardErrorText(std::string_view utf8Message) {
    QString text =
        QString::fromUtf8(utf8Message.data(), static_cast<qsizetype>(utf8Message.size()));
    if (text.isEmpty()) return text;
    const QString last = text.right(text.back().isLowSurrogate() ? 2 : 1);
    if (last.toUcs4().front() > U'.') text += QLatin1Char('.');
    return text;
}

void showStandardError(const std::exception& e) {
    QMessageBox box(QMessageBox::Critical, applicationTitle(), standardErrorText(e.what()),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

}  // namespace ui
