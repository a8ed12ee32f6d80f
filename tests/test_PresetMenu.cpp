#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "fakes/ErrorBoxProbe.h"
#include "fakes/StripFixture.h"
#include "ui/MessageDialog.h"
#include "ui/OptionsDialog.h"
#include "ui/PresetDialog.h"
#include "ui/PresetMenu.h"

namespace {

// The strip's 拡張 > プリセット driven as a user does: the submenu opened, its items chosen, its
// dialogs answered by the test while their modal loops run.
class Presets : public StripFixture {
protected:
    ui::TPresetMenu& presets() { return *form->presetMenu(); }

    // The submenu as it shows when opened: each preset item's text, "*" before the marked one.
    QStringList shownItems() {
        QMenu* menu = presets().menu();
        menu->popup(QPoint(0, 0));
        QStringList texts;
        for (QAction* item : presets().presetItems())
            texts << (item->isChecked() ? QStringLiteral("*") : QString()) + item->text();
        menu->hide();
        return texts;
    }

    QAction* presetItem(const QString& text) {
        shownItems();
        for (QAction* item : presets().presetItems())
            if (item->text() == text) return item;
        ADD_FAILURE() << "no item " << text.toStdString();
        return nullptr;
    }

    // Chooses the menu item; answer runs once its dialog is shown. False when none showed.
    bool answer(QAction* item, const std::function<void(ui::PresetDialog&)>& answer) {
        bool answered = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            auto* dialog = dynamic_cast<ui::PresetDialog*>(QApplication::activeModalWidget());
            if (!dialog || answered) return;
            answered = true;
            answer(*dialog);
        });
        poll.start();
        item->trigger();
        return answered;
    }

    bool saveAs(const QString& name) {
        return answer(presets().saveItem(), [&](ui::PresetDialog& d) {
            d.ui.Name->setText(name);
            QTest::mouseClick(d.ui.OKBtn, Qt::LeftButton);
        });
    }

    QByteArray presetPart() {
        const QByteArray file = readSettings().value_or(QByteArray());
        const qsizetype at = file.indexOf("[Presets]");
        return at < 0 ? QByteArray() : file.mid(at);
    }
};

QStringList marks(ui::StripWindow& f) {
    return {f.ui.Label0->text(), f.ui.Label1->text(), f.ui.Label2->text(), f.ui.Label3->text()};
}

TEST_F(Presets, TheReadyMadeOnesLoadAtOnceAndAreWrittenNowhere) {
    auto& f = create();
    EXPECT_EQ(shownItems(), (QStringList{"学会発表", "試験"}));
    // The existing items keep their places; the submenu comes last, after the display's screens.
    const QList<QAction*> extend = f.ui.Extend1->actions();
    ASSERT_EQ(extend.size(), 8);
    EXPECT_EQ(extend[0], f.ui.Notify1);
    EXPECT_EQ(extend[3], f.ui.Audience1);
    EXPECT_EQ(extend[5]->menu(), presets().menu());
    EXPECT_EQ(extend[5]->text(), QStringLiteral("プリセット(&P)"));
    EXPECT_EQ(extend[6]->menu(), f.audienceItemsMenu()->menu());
    EXPECT_EQ(extend[7], f.messageItem());

    presetItem(QStringLiteral("学会発表"))->trigger();
    EXPECT_EQ(marks(f), (QStringList{"12:00", "15:00", "20:00", ""}));
    EXPECT_EQ(f.ui.ProgressBar0->maximum(), 20 * 60 * 2);
    EXPECT_EQ(state.alarms.Bells, (std::array<int, 4>{1, 2, 3, 1}));
    EXPECT_EQ(shownItems(), (QStringList{"*学会発表", "試験"}));
    EXPECT_EQ(readSettings(), QByteArray("[Alarm0]\r\nMin=12\r\nSec=0\r\nChk=1\r\n\r\n"
                                         "[Alarm1]\r\nMin=15\r\nSec=0\r\nChk=1\r\nBells=2\r\n\r\n"
                                         "[Alarm2]\r\nMin=20\r\nSec=0\r\nChk=1\r\nBells=3\r\n\r\n"
                                         "[Alarm3]\r\nMin=0\r\nSec=0\r\nChk=0\r\n\r\n"
                                         "[Config]\r\nSound=chimes.wav\r\n\r\n"));

    presetItem(QStringLiteral("試験"))->trigger();
    // Under the long count the marks past the hour read as the counter does.
    EXPECT_EQ(marks(f), (QStringList{"1:20:00", "1:30:00", "", ""}));
    EXPECT_TRUE(model->longCount());
    EXPECT_TRUE(f.ui.LongCount1->isChecked());
    EXPECT_EQ(shownItems(), (QStringList{"学会発表", "*試験"}));
    EXPECT_TRUE(readSettings()->contains("[Config]\r\nSound=chimes.wav\r\nLongCount=1\r\n"));
    EXPECT_FALSE(readSettings()->contains("Preset"));

    // A switch flipped afterwards: the strip no longer shows either.
    f.ui.Remaining1->trigger();
    EXPECT_EQ(shownItems(), (QStringList{"学会発表", "試験"}));
}

TEST_F(Presets, LoadingWhileCountingKeepsTheCountAsTheOptionsOkDoes) {
    writeSettings("[Alarm0]\nMin=1\nSec=0\n");
    auto& f = create();
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
    for (int i = 0; i < 20; ++i) tickAfter(500);
    const QString count = f.ui.laCounter->text();
    presetItem(QStringLiteral("学会発表"))->trigger();
    EXPECT_TRUE(model->running());
    EXPECT_EQ(f.ui.laCounter->text(), count);
    EXPECT_EQ(f.ui.ProgressBar0->maximum(), 2400);
    EXPECT_EQ(f.ui.ProgressBar0->value(), 20);
}

TEST_F(Presets, SavingWritesTheListOnceAndShowsTheNameAsItIs) {
    writeSettings(
        "[Alarm0]\r\nMin=3\r\nSec=30\r\nChk=1\r\nBells=2\r\n\r\n[Config]\r\nSound=bell.wav\r\n"
        "Remaining=1\r\n\r\n");
    auto& f = create();
    ASSERT_TRUE(saveAs(QStringLiteral("  Q&A 朝の部  ")));
    EXPECT_EQ(shownItems(), (QStringList{"学会発表", "試験", "*Q&&A 朝の部"}));
    const QByteArray talk =
        "[Preset1]\r\nName=学会発表\r\nMin0=12\r\nSec0=0\r\nChk0=1\r\nBells0=1\r\n"
        "Min1=15\r\nSec1=0\r\nChk1=1\r\nBells1=2\r\nMin2=20\r\nSec2=0\r\nChk2=1\r\nBells2=3\r\n"
        "Min3=0\r\nSec3=0\r\nChk3=0\r\nBells3=1\r\n"
        "Sound=chimes.wav\r\nNotify=0\r\nRemaining=0\r\nLongCount=0\r\n\r\n";
    const QByteArray exam =
        "[Preset2]\r\nName=試験\r\nMin0=80\r\nSec0=0\r\nChk0=1\r\nBells0=1\r\n"
        "Min1=90\r\nSec1=0\r\nChk1=1\r\nBells1=1\r\nMin2=0\r\nSec2=0\r\nChk2=0\r\nBells2=1\r\n"
        "Min3=0\r\nSec3=0\r\nChk3=0\r\nBells3=1\r\n"
        "Sound=chimes.wav\r\nNotify=0\r\nRemaining=0\r\nLongCount=1\r\n\r\n";
    const QByteArray mine =
        "[Preset3]\r\nName=Q&A 朝の部\r\nMin0=3\r\nSec0=30\r\nChk0=1\r\nBells0=2\r\n"
        "Min1=0\r\nSec1=0\r\nChk1=0\r\nBells1=1\r\nMin2=0\r\nSec2=0\r\nChk2=0\r\nBells2=1\r\n"
        "Min3=0\r\nSec3=0\r\nChk3=0\r\nBells3=1\r\n"
        "Sound=bell.wav\r\nNotify=0\r\nRemaining=1\r\nLongCount=0\r\n\r\n";
    EXPECT_EQ(presetPart(), "[Presets]\r\nCount=3\r\n\r\n" + talk + exam + mine);
    EXPECT_TRUE(readSettings()->startsWith("[Alarm0]\r\nMin=3\r\nSec=30\r\nChk=1\r\nBells=2\r\n"))
        << "saving a preset changes no other section";

    // Another set, then back to the saved one: everything it holds comes back.
    presetItem(QStringLiteral("試験"))->trigger();
    EXPECT_FALSE(model->remaining());
    presetItem(QStringLiteral("Q&&A 朝の部"))->trigger();
    EXPECT_EQ(marks(f), (QStringList{"03:30", "", "", ""}));
    EXPECT_EQ(state.alarms.SoundFile, "bell.wav");
    EXPECT_EQ(state.alarms.Bells[0], 2);
    EXPECT_TRUE(model->remaining());
    EXPECT_FALSE(model->longCount());

    // Saving under a name that is taken replaces that preset in its place.
    ASSERT_TRUE(answer(presets().saveItem(), [](ui::PresetDialog& d) {
        d.ui.Name->setText(QStringLiteral("試験"));
        EXPECT_TRUE(d.ui.OKBtn->isEnabled());
        EXPECT_EQ(d.ui.Note->text(), QStringLiteral("同じ名前のプリセットを置き換えます。"));
        QTest::mouseClick(d.ui.OKBtn, Qt::LeftButton);
    }));
    EXPECT_EQ(shownItems(), (QStringList{"学会発表", "*試験", "Q&&A 朝の部"}));
    EXPECT_TRUE(presetPart().contains("[Preset2]\r\nName=試験\r\nMin0=3\r\nSec0=30\r\n"));
}

TEST_F(Presets, TheNameEntryTakesOnlyNamesTheFileCanHold) {
    constexpr char kWhatIsSaved[] =
        "いまのアラームと回数、アラーム音、拡張の3つの設定を保存します。";
    const QString forty(40, QChar(0x8A66));
    const struct {
        const char* name;
        QString typed;
        bool ok;
        const char* note;
    } cases[] = {
        {"nothing", "", false, "名前を入力してください。"},
        {"spaces only", " \t　", false, "名前を入力してください。"},
        {"ten thousand characters", QString(10000, QChar('x')), false, "名前は40文字までです。"},
        {"forty-one characters", forty + "x", false, "名前は40文字までです。"},
        {"forty characters", forty, true, kWhatIsSaved},
        {"a tab inside", "a\tb", false, "名前に改行やタブは使えません。"},
        {"brackets and equals", "[a]=b", true, kWhatIsSaved},
        {"a new name", "会議", true, kWhatIsSaved},
        {"a name taken", "学会発表", true, "同じ名前のプリセットを置き換えます。"},
    };
    auto& f = create();
    (void)f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = readSettings();
        ASSERT_TRUE(answer(presets().saveItem(), [&](ui::PresetDialog& d) {
            d.ui.Name->setText(c.typed);
            EXPECT_EQ(d.ui.OKBtn->isEnabled(), c.ok);
            EXPECT_EQ(d.ui.Note->text(), QString::fromUtf8(c.note));
            // Return is the dialog's OK: refused, it leaves the dialog open.
            QTest::keyClick(d.ui.Name, Qt::Key_Return);
            if (d.isVisible()) d.reject();
        }));
        if (!c.ok) {
            EXPECT_EQ(readSettings(), before) << "nothing written";
        }
    }
    EXPECT_EQ(shownItems(), (QStringList{"*学会発表", "試験", forty, "[a]=b", "会議"}))
        << "the taken name replaced 学会発表 in its place with the set shown now";
}

TEST_F(Presets, ALineBreakPastedIntoTheNameNeverReachesTheFile) {
    auto& f = create();
    (void)f;
    ASSERT_TRUE(answer(presets().saveItem(), [](ui::PresetDialog& d) {
        d.ui.Name->setFocus();
        d.ui.Name->insert(QStringLiteral("一行目\n二行目"));
        if (d.ui.OKBtn->isEnabled())
            QTest::mouseClick(d.ui.OKBtn, Qt::LeftButton);
        else
            d.reject();
    }));
    shownItems();
    for (QAction* item : presets().presetItems())
        EXPECT_FALSE(item->text().contains(QLatin1Char('\n'))) << item->text().toStdString();
    EXPECT_FALSE(readSettings().value_or(QByteArray()).contains("一行目\r\n"));
    EXPECT_FALSE(readSettings().value_or(QByteArray()).contains("一行目\n"));
}

TEST_F(Presets, RenameAndDeleteChangeTheListAndRefuseATakenName) {
    auto& f = create();
    (void)f;
    // A taken name is refused; the preset's own name changes nothing.
    ASSERT_TRUE(answer(presets().renameItem(), [](ui::PresetDialog& d) {
        EXPECT_EQ(d.ui.Preset->currentText(), QStringLiteral("学会発表"));
        EXPECT_EQ(d.ui.Name->text(), QStringLiteral("学会発表"));
        EXPECT_FALSE(d.ui.OKBtn->isEnabled());
        d.ui.Name->setText(QStringLiteral("試験"));
        EXPECT_FALSE(d.ui.OKBtn->isEnabled());
        EXPECT_EQ(d.ui.Note->text(), QStringLiteral("同じ名前のプリセットがあります。"));
        d.ui.Preset->setCurrentIndex(1);
        EXPECT_EQ(d.ui.Name->text(), QStringLiteral("試験"));
        d.ui.Name->setText(QStringLiteral("期末試験 & 追試"));
        EXPECT_TRUE(d.ui.OKBtn->isEnabled());
        QTest::mouseClick(d.ui.OKBtn, Qt::LeftButton);
    }));
    EXPECT_EQ(shownItems(), (QStringList{"学会発表", "期末試験 && 追試"}));
    EXPECT_TRUE(presetPart().contains("[Preset2]\r\nName=期末試験 & 追試\r\nMin0=80\r\n"));

    ASSERT_TRUE(answer(presets().deleteItem(), [](ui::PresetDialog& d) {
        EXPECT_EQ(d.ui.Name, nullptr);
        d.ui.Preset->setCurrentIndex(0);
        QTest::mouseClick(d.ui.CancelBtn, Qt::LeftButton);
    }));
    EXPECT_EQ(shownItems(), (QStringList{"学会発表", "期末試験 && 追試"}));
    for (int left = 2; left > 0; --left) {
        ASSERT_TRUE(answer(presets().deleteItem(), [](ui::PresetDialog& d) {
            QTest::mouseClick(d.ui.OKBtn, Qt::LeftButton);
        }));
    }
    EXPECT_EQ(shownItems(), QStringList());
    EXPECT_FALSE(presets().renameItem()->isEnabled());
    EXPECT_FALSE(presets().deleteItem()->isEnabled());
    EXPECT_EQ(presetPart(), QByteArray("[Presets]\r\nCount=0\r\n\r\n"));
    // Emptied, the list stays so, in a strip started afresh too.
    create();
    EXPECT_EQ(shownItems(), QStringList());
}

TEST_F(Presets, AFileOfTheVersionBeforeKeepsItsBytesWhenPresetsAreNeverUsed) {
    const QByteArray written(
        "[Alarm0]\r\nMin=5\r\nSec=0\r\nChk=1\r\n\r\n[Alarm1]\r\nMin=10\r\nSec=0\r\nChk=0\r\n"
        "Bells=2\r\n\r\n[Alarm2]\r\nMin=0\r\nSec=0\r\nChk=0\r\n\r\n[Alarm3]\r\nMin=0\r\nSec=0\r\n"
        "Chk=0\r\n\r\n[Config]\r\nSound=chimes.wav\r\nNotify=1\r\n\r\n[Window]\r\nLeft=100\r\n"
        "Top=116\r\nWidth=235\r\nHeight=80\r\nStayOnTop=0\r\npumBsNone=0\r\n\r\n");
    writeSettings(written);
    auto& f = create();
    // Looked at, and each dialog opened and cancelled.
    EXPECT_EQ(shownItems(), (QStringList{"学会発表", "試験"}));
    for (QAction* item : {presets().saveItem(), presets().renameItem(), presets().deleteItem()})
        ASSERT_TRUE(answer(item, [](ui::PresetDialog& d) { d.reject(); }));
    bool answered = false;
    QTimer::singleShot(0, f.ui.Option, [&] {
        auto* dialog = dynamic_cast<ui::OptionsDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        answered = true;
        QTest::mouseClick(dialog->ui.OKBtn, Qt::LeftButton);
    });
    f.ui.Option->trigger();
    EXPECT_TRUE(answered);
    EXPECT_EQ(readSettings(), written);
    f.close();
    EXPECT_EQ(readSettings(), written);
}

TEST_F(Presets, HostileSectionsShowOnlyWhatCanBeTrustedAndLoadSafely) {
    QByteArray file = "[Presets]\r\nCount=900\r\n";
    file +=
        "[Preset1]\r\nName=big\r\nMin0=2147483647\r\nSec0=59\r\nChk0=1\r\nBells0=99\r\n"
        "Min1=-5\r\nSec1=99999999999\r\nLongCount=junk\r\n";
    file += "[Preset2]\r\nName=big\r\nMin0=1\r\n";  // a second of one name
    file += "[Preset3]\r\nName=\r\n";
    file += "[Preset4]\r\nName=" + QByteArray(10000, 'x') + "\r\n";
    file += "[Preset5]\r\nName=A&&B&\r\n";
    for (int k = 6; k <= 900; ++k) file += "[Preset" + QByteArray::number(k) + "]\r\nName=p\r\n";
    writeSettings(file);
    auto& f = create();
    const QStringList shown = shownItems();
    ASSERT_EQ(shown.size(), 3) << "the duplicates, the empty and the long name are left out";
    EXPECT_EQ(shown, (QStringList{"big", "*A&&&&B&&", "p"})) << "the empty set is the strip's now";

    presetItem(QStringLiteral("big"))->trigger();
    EXPECT_EQ(f.ui.Label0->text(), QStringLiteral("2147483647:59"));
    EXPECT_EQ(state.alarms.Bells[0], 3);
    EXPECT_FALSE(model->longCount());
    // The strip still counts and fires as usual.
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
    tickAfter(500);
    EXPECT_TRUE(model->running());
}

TEST_F(Presets, AFileThatCannotBeSavedIsReportedAndChangesNothing) {
    const QByteArray seed("[Alarm0]\r\nMin=5\r\nSec=0\r\nChk=0\r\n\r\n");
    writeSettings(seed);
    ASSERT_TRUE(QFile::setPermissions(settingsPath(), QFile::ReadOwner | QFile::ReadGroup));
    auto& f = create();
    ErrorBoxProbe loading;
    loading.run([&] { presetItem(QStringLiteral("学会発表"))->trigger(); });
    EXPECT_EQ(loading.boxes, 1);
    EXPECT_TRUE(loading.text.contains(QStringLiteral("を作成できません")))
        << loading.text.toStdString();
    EXPECT_EQ(f.ui.Label0->text(), QStringLiteral("05:00"));
    ErrorBoxProbe saving;
    saving.run([&] { EXPECT_TRUE(saveAs(QStringLiteral("会議"))); });
    EXPECT_EQ(saving.boxes, 1);
    EXPECT_EQ(readSettings(), seed);
    EXPECT_EQ(shownItems(), (QStringList{"学会発表", "試験"}));
}

}  // namespace
