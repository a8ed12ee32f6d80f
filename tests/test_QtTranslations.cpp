#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "platform/QtTranslations.h"
#include "ui/QtFileDialog.h"

namespace {

// Every label and button text a shown dialog holds, read once it is up; the dialog is then
// cancelled (also when reading failed, after 10 s).
QStringList textsOf(const std::function<void()>& open) {
    QStringList texts;
    bool read = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || read) return;
        read = true;
        for (const auto* label : dialog->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty()) texts << label->text();
        for (const auto* button : dialog->findChildren<QAbstractButton*>())
            if (button->isVisible() && !button->text().isEmpty()) texts << button->text();
        dialog->reject();
    });
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, &fallback, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    poll.start(10);
    fallback.start(10'000);
    open();
    EXPECT_TRUE(read) << "the dialog never came up";
    return texts;
}

QStringList fileDialogTexts() {
    return textsOf([] {
        ui::QtFileDialog files;
        (void)files.openFile(
            nullptr, QDir::tempPath(), {},
            {QStringLiteral("サウンド(*.wav)"), QStringLiteral("全てのファイル(*.*)")});
    });
}

QStringList messageBoxTexts() {
    return textsOf([] {
        QMessageBox::question(nullptr, QStringLiteral("Tocalet"), QStringLiteral("保存しますか?"),
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel |
                                  QMessageBox::Ok | QMessageBox::Help);
    });
}

// A text Qt would show in English: Latin letters once the access key in parentheses, the
// filters the program gave and the folder's own name are taken out. "OK" is Japanese too.
bool english(QString text) {
    if (text == QStringLiteral("OK")) return false;
    static const QRegularExpression accessKey(QStringLiteral("\\(&.\\)"));
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
    text.remove(accessKey);
    text.remove(QStringLiteral("*.wav"));
    text.remove(QDir::tempPath());
    return latin.match(text).hasMatch();
}

// Runs first in the binary, before any translation is installed.
TEST(QtTranslations, AFolderWithoutThemLeavesQtsTextsEnglishAndSaysNothing) {
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    static QStringList messages;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& m) { messages << m; });
    EXPECT_FALSE(platform::installQtTranslations(empty.path()));
    qInstallMessageHandler(previous);
    EXPECT_EQ(messages, QStringList{});
    EXPECT_TRUE(messageBoxTexts().contains(QStringLiteral("&Yes")));
    EXPECT_TRUE(fileDialogTexts().contains(QStringLiteral("Cancel")));
}

TEST(QtTranslations, TheFileDialogAndMessageBoxesShowNoEnglishText) {
    ASSERT_TRUE(platform::installQtTranslations())
        << "Qt's Japanese translations (qt6-translations-l10n) are not in "
        << platform::qtTranslationsFolder().toStdString();
    for (const auto& [name, texts] : {std::pair{"file dialog", fileDialogTexts()},
                                      std::pair{"message box", messageBoxTexts()}}) {
        SCOPED_TRACE(name);
        EXPECT_GE(texts.size(), 5) << texts.join(u'|').toStdString();
        for (const QString& text : texts) EXPECT_FALSE(english(text)) << text.toStdString();
    }
}

}  // namespace
