#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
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
        // The file list's type column, once the folder has been read.
        if (auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("treeView"))) {
            QStringList types;
            (void)QTest::qWaitFor(
                [&] {
                    types.clear();
                    const QModelIndex root = list->rootIndex();
                    for (int r = 0; r < list->model()->rowCount(root); ++r)
                        types << list->model()->index(r, 2, root).data().toString();
                    return types.size() >= 2;
                },
                3000);
            texts << types;
        }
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

// The dialog on a folder that holds a sound and a folder; the sound filter is the first.
QStringList fileDialogTexts() {
    QTemporaryDir folder;
    EXPECT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    QFile sound(folder.filePath(QStringLiteral("bell.wav")));
    EXPECT_TRUE(sound.open(QIODevice::WriteOnly));
    sound.close();
    return textsOf([&] {
        ui::QtFileDialog files;
        (void)files.openFile(
            nullptr, folder.path(), {},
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

// A text Qt would show in English: Latin letters once the access key in parentheses and the
// program's own filter and file name extension are taken out. "OK" is Japanese too.
bool english(QString text) {
    if (text == QStringLiteral("OK")) return false;
    static const QRegularExpression accessKey(QStringLiteral("\\(&.\\)"));
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
    text.remove(accessKey);
    text.remove(QStringLiteral("*.wav"));
    text.remove(QStringLiteral("wav"));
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
    const QStringList texts = fileDialogTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Cancel")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Folder")));
}

TEST(QtTranslations, TheFileDialogAndMessageBoxesShowNoEnglishText) {
    ASSERT_TRUE(platform::installQtTranslations())
        << "Qt's Japanese translations (qt6-translations-l10n) are not in "
        << platform::qtTranslationsFolder().toStdString();
    const struct {
        const char* name;
        QStringList texts;
        qsizetype atLeast;  // labels and buttons, and in the file dialog the two files' types
    } dialogs[] = {{"file dialog", fileDialogTexts(), 7}, {"message box", messageBoxTexts(), 6}};
    for (const auto& [name, texts, atLeast] : dialogs) {
        SCOPED_TRACE(name);
        EXPECT_GE(texts.size(), atLeast) << texts.join(u'|').toStdString();
        for (const QString& text : texts) EXPECT_FALSE(english(text)) << text.toStdString();
    }
}

}  // namespace
