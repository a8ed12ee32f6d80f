#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "fakes/ErrorBoxProbe.h"
#include "fakes/FakeHelpEngine.h"
#include "fakes/FakeSoundPlayer.h"
#include "support/SettingsFiles.h"
#include "ui/Fonts.h"
#include "ui/Help.h"
#include "ui/OptionsDialog.h"
#include "ui/QtFileDialog.h"
#include "ui/SpinEdit.h"

namespace {

// Answers the file-open dialog with prepared answers (nothing once they run out) and keeps
// what each call was given.
struct FakeFileDialog : ui::IFileDialog {
    struct Call {
        QWidget* parent;
        QString folder;
        QString preset;
        QStringList filters;
    };
    std::vector<Call> calls;
    std::deque<std::optional<QString>> answers;

    std::optional<QString> openFile(QWidget* parent, const QString& folder, const QString& preset,
                                    const QStringList& filters) override {
        calls.push_back({parent, folder, preset, filters});
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

QString fromUtf8(const std::string& s) { return QString::fromStdString(s); }

// The executable lies in a fresh temporary folder, so its settings file belongs to the test.
// Public, so that the steps in the case tables can reach the dialog.
class OptionsDialogTest : public ::testing::Test, public support::ProgramFolder {
public:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    ui::TServices services() {
        ui::TServices s;
        s.exePath = exePath().toStdString();
        s.sound = &sound;
        s.help = &help;
        s.fileDialog = &files;
        return s;
    }

    ui::OptionsDialog& create() {
        form = std::make_unique<ui::OptionsDialog>(services(), state);
        return *form;
    }

    QString helpPath() const { return dir.filePath(QStringLiteral("Tocalet.hlp")); }

    // Shows the dialog modally and runs whileOpen in its loop once it is active; gives the modal
    // result. A dialog still open after 10 s is ended with -1, so a test fails instead of hanging.
    int execWith(ui::OptionsDialog& dlg, const std::function<void()>& whileOpen) {
        bool ran = false;
        QTimer::singleShot(0, &dlg, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
            whileOpen();
            ran = true;
        });
        QTimer fallback;
        fallback.setSingleShot(true);
        QObject::connect(&fallback, &QTimer::timeout, &dlg, [&dlg] {
            ADD_FAILURE() << "the dialog stayed open";
            dlg.done(-1);
        });
        fallback.start(10'000);
        const int result = dlg.exec();
        EXPECT_TRUE(ran);
        return result;
    }

    // Replaces what a field shows by typing, as a user would after selecting it.
    static void retype(ui::TSpinEdit* field, const char* text) {
        field->setFocus(Qt::TabFocusReason);
        field->selectAll();
        QTest::keyClicks(field, QString::fromUtf8(text));
    }

    void clickOk() { QTest::mouseClick(form->ui.OKBtn, Qt::LeftButton); }

    int quits() const {
        return static_cast<int>(std::count_if(
            engine.requests.begin(), engine.requests.end(),
            [](const ui::HelpRequest& r) { return r.command == ui::THelpCommand::Quit; }));
    }

    FakeSoundPlayer sound;
    FakeHelpEngine engine;
    ui::THelp help{engine, exePath().toStdString()};
    FakeFileDialog files;
    ui::TProgramState state;
    std::unique_ptr<ui::OptionsDialog> form;
};

struct Row {
    std::string min;
    std::string sec;
    bool chk;
};

void expectRows(ui::OptionsDialog& f, const std::vector<Row>& expected) {
    const std::vector<Row> shown = {{f.ui.seMin0->text().toStdString(),
                                     f.ui.seSec0->text().toStdString(), f.ui.cb0->isChecked()},
                                    {f.ui.seMin1->text().toStdString(),
                                     f.ui.seSec1->text().toStdString(), f.ui.cb1->isChecked()},
                                    {f.ui.seMin2->text().toStdString(),
                                     f.ui.seSec2->text().toStdString(), f.ui.cb2->isChecked()},
                                    {f.ui.seMin3->text().toStdString(),
                                     f.ui.seSec3->text().toStdString(), f.ui.cb3->isChecked()}};
    ASSERT_EQ(expected.size(), shown.size());
    for (std::size_t n = 0; n < expected.size(); ++n) {
        SCOPED_TRACE("row " + std::to_string(n));
        EXPECT_EQ(shown[n].min, expected[n].min);
        EXPECT_EQ(shown[n].sec, expected[n].sec);
        EXPECT_EQ(shown[n].chk, expected[n].chk);
    }
}

const std::vector<Row> kZeroRows = {
    {"0", "0", false}, {"0", "0", false}, {"0", "0", false}, {"0", "0", false}};

TEST_F(OptionsDialogTest, IsAFixedDialogCentredOnTheScreenWithItsControlsWhereTheLayoutPutsThem) {
    QWidget owner;
    owner.setGeometry(0, 0, 120, 60);
    owner.show();
    form = std::make_unique<ui::OptionsDialog>(services(), state, &owner);
    ui::OptionsDialog& f = *form;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("オプション"));
    EXPECT_EQ(f.minimumSize(), QSize(332, 308));
    EXPECT_EQ(f.maximumSize(), QSize(332, 308));
    EXPECT_FALSE(f.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(f.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(f.font().pixelSize(), 12);
    EXPECT_EQ(f.font().family(), ui::designFont(12).family());
    EXPECT_TRUE(f.ui.OKBtn->isDefault());

    const struct {
        const char* name;
        const char* parent;
        QRect geometry;
        const char* caption;
    } controls[] = {
        {"Panel1", "Form2", {0, 0, 332, 274}, nullptr},
        {"GroupBox1", "Panel1", {8, 8, 281, 177}, "アラーム"},
        {"Label5", "GroupBox1", {104, 16, 12, 12}, "分"},
        {"Label6", "GroupBox1", {192, 16, 12, 12}, "秒"},
        {"Label1", "GroupBox1", {8, 24, 30, 12}, "時間1"},
        {"Label2", "GroupBox1", {8, 64, 30, 12}, "時間2"},
        {"Label3", "GroupBox1", {8, 104, 30, 12}, "時間3"},
        {"Label4", "GroupBox1", {8, 144, 30, 12}, "時間4"},
        {"seMin0", "GroupBox1", {48, 24, 49, 21}, nullptr},
        {"seMin1", "GroupBox1", {48, 64, 49, 21}, nullptr},
        {"seMin2", "GroupBox1", {48, 104, 49, 21}, nullptr},
        {"seMin3", "GroupBox1", {48, 144, 49, 21}, nullptr},
        {"seSec0", "GroupBox1", {136, 24, 49, 21}, nullptr},
        {"seSec1", "GroupBox1", {136, 64, 49, 21}, nullptr},
        {"seSec2", "GroupBox1", {136, 104, 49, 21}, nullptr},
        {"seSec3", "GroupBox1", {136, 144, 49, 21}, nullptr},
        {"cb0", "GroupBox1", {216, 24, 57, 17}, "鳴らす"},
        {"cb1", "GroupBox1", {216, 64, 57, 17}, "鳴らす"},
        {"cb2", "GroupBox1", {216, 104, 57, 17}, "鳴らす"},
        {"cb3", "GroupBox1", {216, 144, 57, 17}, "鳴らす"},
        {"GroupBox2", "Panel1", {8, 200, 281, 65}, "アラーム音"},
        {"ComboBox1", "GroupBox2", {8, 24, 121, 20}, nullptr},
        {"ButtonPlay", "GroupBox2", {144, 24, 35, 25}, "Play"},
        {"OpenBtn", "GroupBox2", {192, 24, 75, 25}, "参照"},
        {"Panel2", "Form2", {0, 274, 332, 34}, nullptr},
        {"OKBtn", "Panel2", {91, 2, 75, 25}, "OK"},
        {"CancelBtn", "Panel2", {171, 2, 75, 25}, "キャンセル"},
        {"HelpBtn", "Panel2", {251, 2, 75, 25}, "ヘルプ(&H)"},
        // The bell counts: a column of their own beside the alarm rows, right of the frame.
        {"LabelBells", "Panel1", {296, 16, 30, 12}, "回数"},
        {"seBells0", "Panel1", {293, 32, 35, 21}, nullptr},
        {"seBells1", "Panel1", {293, 72, 35, 21}, nullptr},
        {"seBells2", "Panel1", {293, 112, 35, 21}, nullptr},
        {"seBells3", "Panel1", {293, 152, 35, 21}, nullptr},
        // The long count, in the band between the two frames, with its hint beside it.
        {"cbLongCount", "Panel1", {16, 185, 124, 15}, "1時間以上を数える"},
        {"laLongCountHint", "Panel1", {144, 185, 184, 15}, "← 60分以上はこれをオンに"},
    };
    QStringList listed;
    for (const auto& c : controls) listed << QString::fromUtf8(c.name);
    const QStringList added = {"LabelBells", "seBells0",    "seBells1",       "seBells2",
                               "seBells3",   "cbLongCount", "laLongCountHint"};
    // The table is the whole layout: the design's widgets where they always were, and the new
    // ones clear of every one of them but the panel they lie on.
    for (QWidget* w : f.findChildren<QWidget*>()) {
        if (w->objectName().isEmpty() || w->objectName().startsWith(QStringLiteral("qt_")))
            continue;
        EXPECT_TRUE(listed.contains(w->objectName())) << w->objectName().toStdString();
    }
    for (const QString& name : added) {
        SCOPED_TRACE(name.toStdString());
        auto* w = f.findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr);
        const QRect place(w->mapTo(&f, QPoint(0, 0)), w->size());
        EXPECT_TRUE(f.rect().contains(place));
        for (const QString& other : listed) {
            auto* o = f.findChild<QWidget*>(other);
            if (!o || o == w || o->isAncestorOf(w)) continue;
            EXPECT_FALSE(place.intersects(QRect(o->mapTo(&f, QPoint(0, 0)), o->size())))
                << other.toStdString();
        }
    }
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        auto* w = f.findChild<QWidget*>(QString::fromUtf8(c.name));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->parentWidget()->objectName(), QString::fromUtf8(c.parent));
        EXPECT_EQ(w->geometry(), c.geometry);
        if (!c.caption) continue;
        const QVariant title = w->property("title");
        EXPECT_EQ(title.isValid() ? title.toString() : w->property("text").toString(),
                  QString::fromUtf8(c.caption));
    }
    for (auto* spin : f.findChildren<ui::TSpinEdit*>()) {
        SCOPED_TRACE(spin->objectName().toStdString());
        const bool bells = spin->objectName().startsWith(QStringLiteral("seBells"));
        EXPECT_EQ(spin->minValue(), bells ? 1 : 0);
        EXPECT_EQ(spin->maxValue(), bells ? 3 : 59);
    }

    execWith(f, [&] {
        const QRect screen = f.screen()->availableGeometry();
        EXPECT_LE((f.frameGeometry().center() - screen.center()).manhattanLength(), 2)
            << "centred on the screen, not on its owner";
        f.reject();
    });
    form.reset();
}

TEST_F(OptionsDialogTest, TabVisitsTheRowsThenTheRemainingCheckBoxesThenTheSoundThenTheButtons) {
    const QStringList design = {"seMin0",     "seSec0", "cb0",         "seMin1",    "seSec1",
                                "seMin2",     "seSec2", "seMin3",      "seSec3",    "cb1",
                                "cb2",        "cb3",    "cbLongCount", "ComboBox1", "OpenBtn",
                                "ButtonPlay", "OKBtn",  "CancelBtn",   "HelpBtn"};
    QStringList ringing = design;
    // A slot that rings has its bell count right after its check box.
    for (int n = 3; n >= 0; --n)
        ringing.insert(ringing.indexOf(QStringLiteral("cb%1").arg(n)) + 1,
                       QStringLiteral("seBells%1").arg(n));
    const struct {
        const char* name;
        const char* file;
        const QStringList& expected;
    } cases[] = {
        {"no slot rings: the design's order", "", design},
        {"every slot rings", "[Alarm0]\nChk=1\n[Alarm1]\nChk=1\n[Alarm2]\nChk=1\n[Alarm3]\nChk=1\n",
         ringing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(c.file);
        auto& f = create();
        QStringList visited;
        execWith(f, [&] {
            for (int i = 0; i <= c.expected.size(); ++i) {
                QWidget* focus = QApplication::focusWidget();
                visited << (focus ? focus->objectName() : QStringLiteral("(none)"));
                if (focus) QTest::keyClick(focus, Qt::Key_Tab);
            }
            f.reject();
        });
        EXPECT_EQ(visited.mid(0, c.expected.size()), c.expected);
        EXPECT_EQ(visited.back(), c.expected.front()) << "the order wraps around";
        form.reset();
    }
}

// Each minute and second field tells a screen reader its name, its number and the range 0 to 59.
TEST_F(OptionsDialogTest, EachFieldTellsAssistiveTechnologyItsNameAndRange) {
    auto& f = create();
    const std::pair<ui::TSpinEdit*, const char*> fields[] = {
        {f.ui.seMin0, "時間1 分"}, {f.ui.seSec0, "時間1 秒"}, {f.ui.seMin1, "時間2 分"},
        {f.ui.seSec1, "時間2 秒"}, {f.ui.seMin2, "時間3 分"}, {f.ui.seSec2, "時間3 秒"},
        {f.ui.seMin3, "時間4 分"}, {f.ui.seSec3, "時間4 秒"}};
    for (const auto& [field, name] : fields) {
        SCOPED_TRACE(name);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(field);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->text(QAccessible::Name), QString::fromUtf8(name));
        ASSERT_NE(iface->valueInterface(), nullptr);
        EXPECT_EQ(iface->valueInterface()->minimumValue().toInt(), 0);
        EXPECT_EQ(iface->valueInterface()->maximumValue().toInt(), 59);
    }
}

TEST_F(OptionsDialogTest, EachBellCountTellsAssistiveTechnologyItsNameAndRange) {
    auto& f = create();
    const std::pair<ui::TSpinEdit*, const char*> fields[] = {{f.ui.seBells0, "時間1 回数"},
                                                             {f.ui.seBells1, "時間2 回数"},
                                                             {f.ui.seBells2, "時間3 回数"},
                                                             {f.ui.seBells3, "時間4 回数"}};
    for (const auto& [field, name] : fields) {
        SCOPED_TRACE(name);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(field);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->text(QAccessible::Name), QString::fromUtf8(name));
        ASSERT_NE(iface->valueInterface(), nullptr);
        EXPECT_EQ(iface->valueInterface()->minimumValue().toInt(), 1);
        EXPECT_EQ(iface->valueInterface()->maximumValue().toInt(), 3);
        EXPECT_EQ(iface->valueInterface()->currentValue().toInt(), 1);
        EXPECT_TRUE(field->toolTip().contains(QStringLiteral("回数")))
            << field->toolTip().toStdString();
    }
}

// A count is shown clamped to 1 to 3, and can be chosen only while its slot rings.
TEST_F(OptionsDialogTest, CreationShowsEachSlotsBellCountUsableWhileTheSlotRings) {
    writeSettings(
        "[Alarm0]\nChk=1\n[Alarm1]\nChk=1\nBells=2\n[Alarm2]\nChk=1\nBells=99\n"
        "[Alarm3]\nChk=0\nBells=3\n");
    auto& f = create();
    const ui::TSpinEdit* boxes[] = {f.ui.seBells0, f.ui.seBells1, f.ui.seBells2, f.ui.seBells3};
    const QString shown[] = {"1", "2", "3", "3"};
    const bool usable[] = {true, true, true, false};
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(boxes[n]->text(), shown[n]);
        EXPECT_EQ(boxes[n]->isEnabled(), usable[n]);
    }
    QTest::keyClick(f.ui.cb3, Qt::Key_Space);
    EXPECT_TRUE(f.ui.seBells3->isEnabled());
    QTest::keyClick(f.ui.cb0, Qt::Key_Space);
    EXPECT_FALSE(f.ui.seBells0->isEnabled());
}

TEST_F(OptionsDialogTest, CreationFillsTheRowsFromTheSettingsFileBroughtIntoRange) {
    const struct {
        const char* name;
        const char* file;  // nullptr: no file at all
        std::vector<Row> rows;
    } cases[] = {
        {"no settings file", nullptr, kZeroRows},
        {"a file without alarm keys", "[Config]\r\nSound=bell.wav\r\n[Window]\r\nLeft=3\r\n",
         kZeroRows},
        {"values as stored",
         "[Alarm0]\nMin=5\nSec=30\nChk=1\n[Alarm1]\nMin=8\nChk=0\n[Alarm2]\nMin=10\nChk=1\n"
         "[Alarm3]\nSec=59\n",
         {{"5", "30", true}, {"8", "0", false}, {"10", "0", true}, {"0", "59", false}}},
        {"out of range: the nearer limit",
         "[Alarm1]\nMin=75\nSec=-3\n[Alarm2]\nMin=-2147483648\nSec=2147483647\n",
         {{"0", "0", false}, {"59", "0", false}, {"0", "59", false}, {"0", "0", false}}},
        {"any non-zero flag rings; a word is the default",
         "[Alarm0]\nChk=2\n[Alarm1]\nChk=-1\n[Alarm2]\nChk=yes\n[Alarm3]\nChk=0x1\n",
         {{"0", "0", true}, {"0", "0", true}, {"0", "0", false}, {"0", "0", true}}},
        {"hexadecimal is shown in decimal; a bad number is the default",
         "[alarm0]\nmin=$1E\nSEC=x0A\n[Alarm1]\nMin=30s\nSec=1E\n",
         {{"30", "10", false}, {"0", "0", false}, {"0", "0", false}, {"0", "0", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(settingsPath());
        if (c.file) writeSettings(c.file);
        expectRows(create(), c.rows);
        form.reset();
    }
}

TEST_F(OptionsDialogTest, CreationShowsTheSoundFileNameWithoutCountingItAsAnEdit) {
    const struct {
        const char* name;
        const char* soundFile;
        const char* box;
        const char* dir;
    } cases[] = {
        {"the first-start sound", "chimes.wav", "chimes.wav", ""},
        {"a path shows its name, the folder is kept", "/snd/bell.wav", "bell.wav", "/snd/"},
        {"empty", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state.alarms.SoundFile = c.soundFile;
        state.SoundDir = "left over";
        state.SoundName = "from before";
        auto& f = create();
        EXPECT_EQ(f.ui.ComboBox1->text(), QString::fromUtf8(c.box));
        // Had the change handler run, the folder would be gone.
        EXPECT_EQ(state.SoundDir, c.dir);
        EXPECT_EQ(state.SoundName, c.box);
        form.reset();
    }
}

TEST_F(OptionsDialogTest, OkWritesTheRowsAndTheSoundAndKeepsOtherSections) {
    writeSettings("[Window]\r\nLeft=640\r\n\r\n[Alarm1]\r\nMin=75\r\nSec=-3\r\n");
    auto& f = create();
    const int result = execWith(f, [&] {
        retype(f.ui.seMin0, "5");
        QTest::keyClick(f.ui.cb0, Qt::Key_Space);
        retype(f.ui.seMin2, "10");
        QTest::keyClick(f.ui.cb2, Qt::Key_Space);
        retype(f.ui.seSec3, "7");
        clickOk();
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(state.alarms.SoundFile, "chimes.wav");
    EXPECT_EQ(readSettings(), QByteArray("[Window]\r\nLeft=640\r\n\r\n"
                                         "[Alarm1]\r\nMin=59\r\nSec=0\r\nChk=0\r\n\r\n"
                                         "[Alarm0]\r\nMin=5\r\nSec=0\r\nChk=1\r\n\r\n"
                                         "[Alarm2]\r\nMin=10\r\nSec=0\r\nChk=1\r\n\r\n"
                                         "[Alarm3]\r\nMin=0\r\nSec=7\r\nChk=0\r\n\r\n"
                                         "[Config]\r\nSound=chimes.wav\r\n\r\n"));
}

// A bell count is written only once a user has chosen one other than the file reads as; from
// then on the key stays, also when set back to 1.
TEST_F(OptionsDialogTest, OkWritesABellCountOnlyOnceOneHasBeenChosen) {
    const QByteArray saved =
        "[Alarm0]\r\nMin=5\r\nSec=0\r\nChk=1\r\n\r\n[Alarm1]\r\nMin=10\r\nSec=0\r\nChk=1\r\n\r\n"
        "[Alarm2]\r\nMin=0\r\nSec=0\r\nChk=0\r\n\r\n[Alarm3]\r\nMin=0\r\nSec=0\r\nChk=0\r\n\r\n"
        "[Config]\r\nSound=chimes.wav\r\n\r\n";
    auto withBells1 = [&](const char* bells) {
        QByteArray bytes = saved;
        return bytes.replace("Min=10\r\nSec=0\r\nChk=1\r\n",
                             QByteArray("Min=10\r\nSec=0\r\nChk=1\r\nBells=") + bells + "\r\n");
    };
    const struct {
        const char* name;
        QByteArray before;
        std::function<void(ui::OptionsDialog&)> edit;
        QByteArray after;
    } cases[] = {
        {"nothing changed: the same bytes", saved, [](ui::OptionsDialog&) {}, saved},
        {"2 chosen", saved, [](ui::OptionsDialog& f) { f.ui.seBells1->setValue(2); },
         withBells1("2")},
        {"2 chosen and back to 1 in one opening: nothing to write", saved,
         [](ui::OptionsDialog& f) {
             f.ui.seBells1->setValue(2);
             f.ui.seBells1->setValue(1);
         },
         saved},
        {"set back to 1 in a later opening: the key stays", withBells1("2"),
         [](ui::OptionsDialog& f) { f.ui.seBells1->setValue(1); }, withBells1("1")},
        {"a hand-written 7 shown as 3 and left: kept as it is", withBells1("7"),
         [](ui::OptionsDialog&) {}, withBells1("7")},
        {"a count kept while its slot is silenced", withBells1("3"),
         [](ui::OptionsDialog& f) { QTest::keyClick(f.ui.cb1, Qt::Key_Space); },
         withBells1("3").replace("Min=10\r\nSec=0\r\nChk=1", "Min=10\r\nSec=0\r\nChk=0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(c.before);
        auto& f = create();
        const int result = execWith(f, [&] {
            c.edit(f);
            clickOk();
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(readSettings(), c.after);
        form.reset();
    }
}

// The arrow keys choose a count, as a user without a mouse does.
TEST_F(OptionsDialogTest, TheKeyboardChoosesABellCount) {
    writeSettings("[Alarm2]\r\nMin=1\r\nSec=0\r\nChk=1\r\n\r\n");
    auto& f = create();
    const int result = execWith(f, [&] {
        f.ui.seBells2->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 3; ++i) QTest::keyClick(f.ui.seBells2, Qt::Key_Up);
        EXPECT_EQ(f.ui.seBells2->text(), QStringLiteral("3")) << "3 is the most";
        QTest::keyClick(f.ui.seBells2, Qt::Key_Down);
        clickOk();
    });
    EXPECT_EQ(result, 1);
    const auto written = readSettings();
    ASSERT_TRUE(written.has_value());
    EXPECT_TRUE(written->startsWith("[Alarm2]\r\nMin=1\r\nSec=0\r\nChk=1\r\nBells=2\r\n\r\n"))
        << written->toStdString();
}

TEST_F(OptionsDialogTest, OkWritesWhatTheFieldsHoldWhenItIsPressed) {
    const struct {
        const char* name;
        const char* typed;
        std::function<void(OptionsDialogTest&)> press;
        const char* written;
    } cases[] = {
        {"Enter while the field has the focus: as typed", "75",
         [](OptionsDialogTest& t) { QTest::keyClick(t.form->ui.seMin0, Qt::Key_Return); }, "75"},
        {"the keypad's Enter too", "75",
         [](OptionsDialogTest& t) { QTest::keyClick(t.form->ui.seMin0, Qt::Key_Enter); }, "75"},
        {"Tab, then OK: clamped on leaving", "75",
         [](OptionsDialogTest& t) {
             QTest::keyClick(t.form->ui.seMin0, Qt::Key_Tab);
             t.clickOk();
         },
         "59"},
        {"clicking OK takes the focus first", "75", [](OptionsDialogTest& t) { t.clickOk(); },
         "59"},
        {"Enter in the sound box presses OK too", "75",
         [](OptionsDialogTest& t) {
             t.form->ui.ComboBox1->setFocus(Qt::MouseFocusReason);
             QTest::keyClick(t.form->ui.ComboBox1, Qt::Key_Return);
         },
         "59"},
        {"a pasted word stays and counts as 0", "x",
         [](OptionsDialogTest& t) {
             t.form->ui.seMin0->setFocus();
             t.form->ui.seMin0->selectAll();
             QApplication::clipboard()->setText(QStringLiteral("abc"));
             QTest::keyClick(t.form->ui.seMin0, Qt::Key_V, Qt::ControlModifier);
             QTest::keyClick(t.form->ui.seMin0, Qt::Key_Tab);
             EXPECT_EQ(t.form->ui.seMin0->text(), QStringLiteral("abc"));
             t.clickOk();
         },
         "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(settingsPath());
        auto& f = create();
        const int result = execWith(f, [&] {
            retype(f.ui.seMin0, c.typed);
            c.press(*this);
        });
        EXPECT_EQ(result, 1);
        const auto written = readSettings();
        ASSERT_TRUE(written.has_value());
        EXPECT_TRUE(written->startsWith(QByteArray("[Alarm0]\r\nMin=") + c.written + "\r\n"))
            << written->toStdString();
        form.reset();
    }
}

struct SoundCase {
    const char* name;
    const char* soundFile;
    std::function<void(OptionsDialogTest&)> edit;
    const char* box;    // what the box shows before OK
    const char* saved;  // the Sound value and SoundFile after OK
};

TEST_F(OptionsDialogTest, OkSavesTheFolderKeptByBrowsingAndTheNameInTheBox) {
    const QString snd = dir.filePath(QStringLiteral("snd"));
    const std::string bell = (snd + QStringLiteral("/bell.wav")).toStdString();
    auto browseTo = [](const QString& path) {
        return [path](OptionsDialogTest& t) {
            t.files.answers.push_back(path);
            QTest::mouseClick(t.form->ui.OpenBtn, Qt::LeftButton);
        };
    };
    auto type = [](const char* text) {
        return [text](OptionsDialogTest& t) {
            t.form->ui.ComboBox1->setFocus();
            t.form->ui.ComboBox1->end(false);
            QTest::keyClicks(t.form->ui.ComboBox1, QString::fromUtf8(text));
        };
    };
    auto clear = [](OptionsDialogTest& t) {
        t.form->ui.ComboBox1->setFocus();
        t.form->ui.ComboBox1->selectAll();
        QTest::keyClick(t.form->ui.ComboBox1, Qt::Key_Backspace);
    };
    const SoundCase cases[] = {
        {"first start: the bare name", "chimes.wav", [](OptionsDialogTest&) {}, "chimes.wav",
         "chimes.wav"},
        {"browsing to a folder: the full path", "chimes.wav", browseTo(snd + "/bell.wav"),
         "bell.wav", bell.c_str()},
        {"typing after browsing: the bare name shown", "chimes.wav",
         [&](OptionsDialogTest& t) {
             browseTo(snd + "/bell.wav")(t);
             type("x")(t);
         },
         "bell.wavx", "bell.wavx"},
        {"a typed full path, exactly", "chimes.wav",
         [&](OptionsDialogTest& t) {
             clear(t);
             type("/opt/sounds/ring tone.wav")(t);
         },
         "/opt/sounds/ring tone.wav", "/opt/sounds/ring tone.wav"},
        {"a cleared box: an empty sound", "/snd/old.wav", clear, "", ""},
        {"a stored path untouched: saved whole", "/snd/old.wav", [](OptionsDialogTest&) {},
         "old.wav", "/snd/old.wav"},
        {"browsing cancelled: unchanged", "/snd/old.wav",
         [](OptionsDialogTest& t) { QTest::mouseClick(t.form->ui.OpenBtn, Qt::LeftButton); },
         "old.wav", "/snd/old.wav"},
        {"a non-ASCII name", "chimes.wav", browseTo(snd + "/チャイム.wav"), "チャイム.wav",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(settingsPath());
        files.answers.clear();
        state.alarms.SoundFile = c.soundFile;
        auto& f = create();
        const int result = execWith(f, [&] {
            c.edit(*this);
            EXPECT_EQ(f.ui.ComboBox1->text(), QString::fromUtf8(c.box));
            clickOk();
        });
        EXPECT_EQ(result, 1);
        const std::string saved =
            c.saved ? c.saved : (snd + QStringLiteral("/チャイム.wav")).toStdString();
        EXPECT_EQ(state.alarms.SoundFile, saved);
        EXPECT_EQ(state.SoundDir + state.SoundName, saved);
        const auto written = readSettings();
        ASSERT_TRUE(written.has_value());
        EXPECT_TRUE(written->endsWith(QByteArray("[Config]\r\nSound=") +
                                      QByteArray::fromStdString(saved) + "\r\n\r\n"))
            << written->toStdString();
        form.reset();
    }
}

// A sound in a folder and a file named in Latin-1 bytes, which Qt shows with replacement
// characters: a path the program wrote before comes back byte for byte.
TEST_F(OptionsDialogTest, ASoundPathInLatin1IsShownAsQtShowsItAndWrittenBackUnchanged) {
    const std::string latin1 = "/snd/caf\xe9/cloch\xe9.wav";
    const QByteArray written =
        "[Alarm0]\r\nMin=1\r\nSec=2\r\nChk=1\r\n\r\n"
        "[Alarm1]\r\nMin=0\r\nSec=0\r\nChk=0\r\n\r\n"
        "[Alarm2]\r\nMin=0\r\nSec=0\r\nChk=0\r\n\r\n"
        "[Alarm3]\r\nMin=0\r\nSec=0\r\nChk=0\r\n\r\n"
        "[Config]\r\nSound=" +
        QByteArray::fromStdString(latin1) + "\r\n\r\n";
    const struct {
        const char* name;
        std::function<void(OptionsDialogTest&)> edit;
    } cases[] = {
        {"untouched", [](OptionsDialogTest&) {}},
        {"browsing cancelled",
         [](OptionsDialogTest& t) { QTest::mouseClick(t.form->ui.OpenBtn, Qt::LeftButton); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(written);
        sound.played.clear();
        files.calls.clear();
        state.alarms.SoundFile = latin1;
        auto& f = create();
        const int result = execWith(f, [&] {
            EXPECT_EQ(f.ui.ComboBox1->text(), QFile::decodeName("cloch\xe9.wav"));
            c.edit(*this);
            QTest::mouseClick(f.ui.ButtonPlay, Qt::LeftButton);
            clickOk();
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(sound.played, std::vector<std::string>{latin1});
        EXPECT_EQ(state.alarms.SoundFile, latin1);
        EXPECT_EQ(readSettings(), written);
        for (const auto& call : files.calls)
            EXPECT_EQ(call.folder, QFile::decodeName("/snd/caf\xe9/"));
        form.reset();
    }
}

TEST_F(OptionsDialogTest, PlayPlaysTheFolderAndTheNameShown) {
    const struct {
        const char* name;
        const char* soundFile;
        std::function<void(OptionsDialogTest&)> edit;
        const char* played;
    } cases[] = {
        {"first start: by name", "chimes.wav", [](OptionsDialogTest&) {}, "chimes.wav"},
        {"a browsed file: its full path", "chimes.wav",
         [](OptionsDialogTest& t) {
             t.files.answers.push_back(QStringLiteral("/snd/bell.wav"));
             QTest::mouseClick(t.form->ui.OpenBtn, Qt::LeftButton);
         },
         "/snd/bell.wav"},
        {"an empty box: an empty path", "/snd/bell.wav",
         [](OptionsDialogTest& t) {
             t.form->ui.ComboBox1->setFocus();
             t.form->ui.ComboBox1->selectAll();
             QTest::keyClick(t.form->ui.ComboBox1, Qt::Key_Delete);
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sound.played.clear();
        sound.times.clear();
        writeSettings("[Alarm0]\r\nMin=1\r\nChk=1\r\nBells=3\r\n");
        state.alarms.SoundFile = c.soundFile;
        auto& f = create();
        const int result = execWith(f, [&] {
            c.edit(*this);
            QTest::mouseClick(f.ui.ButtonPlay, Qt::LeftButton);
            EXPECT_TRUE(f.isVisible()) << "playing leaves the dialog open";
            f.reject();
        });
        EXPECT_EQ(result, 2);
        EXPECT_EQ(sound.played, std::vector<std::string>{c.played});
        EXPECT_EQ(sound.times, std::vector<int>{1}) << "a try of the sound, not of a slot";
        form.reset();
    }
}

TEST_F(OptionsDialogTest, BrowsingStartsInTheSoundFolderAndPresetsTheLastChoiceOfThisOpening) {
    const QString sounds = QDir(QStringLiteral("/usr/share/sounds")).exists()
                               ? QStringLiteral("/usr/share/sounds")
                               : QDir::homePath();
    state.alarms.SoundFile = "chimes.wav";
    files.answers = {QStringLiteral("/a/one.wav"), std::nullopt, QStringLiteral("/b/two.wav")};
    auto& f = create();
    execWith(f, [&] {
        for (int i = 0; i < 4; ++i) QTest::mouseClick(f.ui.OpenBtn, Qt::LeftButton);
        f.reject();
    });
    ASSERT_EQ(files.calls.size(), 4u);
    const struct {
        const char* folder;
        const char* preset;
    } expected[] = {
        {nullptr, ""}, {"/a/", "/a/one.wav"}, {"/a/", "/a/one.wav"}, {"/b/", "/b/two.wav"}};
    for (std::size_t i = 0; i < files.calls.size(); ++i) {
        SCOPED_TRACE("browse " + std::to_string(i + 1));
        const auto& call = files.calls[i];
        EXPECT_EQ(call.parent, &f);
        EXPECT_EQ(call.folder, expected[i].folder ? QString::fromUtf8(expected[i].folder) : sounds);
        EXPECT_EQ(call.preset, QString::fromUtf8(expected[i].preset));
        EXPECT_EQ(call.filters, QStringList({QStringLiteral("サウンド(*.wav)"),
                                             QStringLiteral("全てのファイル(*.*)")}));
    }

    // A new opening presets nothing and starts from the stored sound's folder.
    files.calls.clear();
    state.alarms.SoundFile = "/c/three.wav";
    auto& again = create();
    execWith(again, [&] {
        QTest::mouseClick(again.ui.OpenBtn, Qt::LeftButton);
        again.reject();
    });
    ASSERT_EQ(files.calls.size(), 1u);
    EXPECT_EQ(files.calls[0].folder, QStringLiteral("/c/"));
    EXPECT_EQ(files.calls[0].preset, QString());
}

TEST_F(OptionsDialogTest, CancelEscAndTheCloseBoxWriteNothing) {
    const QByteArray stored =
        "[Alarm0]\r\nMin=1\r\nSec=2\r\nChk=1\r\n\r\n[Config]\r\nSound=a.wav\r\n";
    const struct {
        const char* name;
        std::function<void(ui::OptionsDialog&)> close;
    } ways[] = {
        {"Cancel", [](ui::OptionsDialog& f) { QTest::mouseClick(f.ui.CancelBtn, Qt::LeftButton); }},
        {"Esc in a field",
         [](ui::OptionsDialog& f) { QTest::keyClick(f.ui.seMin0, Qt::Key_Escape); }},
        {"Esc in the sound box",
         [](ui::OptionsDialog& f) { QTest::keyClick(f.ui.ComboBox1, Qt::Key_Escape); }},
        {"the close box", [](ui::OptionsDialog& f) { f.close(); }},
    };
    for (const bool withFile : {true, false}) {
        for (const auto& w : ways) {
            SCOPED_TRACE(std::string(w.name) + (withFile ? ", with a file" : ", without a file"));
            QFile::remove(settingsPath());
            if (withFile) writeSettings(stored);
            state.alarms.SoundFile = "a.wav";
            files.answers = {QStringLiteral("/snd/bell.wav")};
            auto& f = create();
            const int result = execWith(f, [&] {
                retype(f.ui.seMin0, "9");
                QTest::keyClick(f.ui.cb1, Qt::Key_Space);
                QTest::mouseClick(f.ui.OpenBtn, Qt::LeftButton);
                w.close(f);
            });
            EXPECT_EQ(result, 2);
            EXPECT_EQ(readSettings(),
                      withFile ? std::optional<QByteArray>(stored) : std::optional<QByteArray>());
            EXPECT_EQ(state.alarms.SoundFile, "a.wav");
            EXPECT_EQ(state.SoundDir, "/snd/") << "kept until the next opening";
            form.reset();
        }
    }
}

TEST_F(OptionsDialogTest, AnUnreadableSettingsFileIsReportedAndTheDialogOpensAsDesigned) {
    // A folder where the file should be exists but cannot be read as a file, even by root.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Tocalet.ini")));
    state.alarms.SoundFile = "/snd/bell.wav";
    ErrorBoxProbe probe;
    probe.run([&] { create(); });
    EXPECT_EQ(probe.boxes, 1);
    EXPECT_EQ(probe.text,
              QStringLiteral("ファイル ") + settingsPath() + QStringLiteral(" は開けません."));
    EXPECT_EQ(probe.icon, QMessageBox::Critical);
    expectRows(*form, kZeroRows);
    EXPECT_EQ(form->ui.ComboBox1->text(), QStringLiteral("bell.wav"));
    EXPECT_EQ(state.SoundDir, "/snd/");
}

TEST_F(OptionsDialogTest, ASettingsFileThatFailsOnOkIsReportedAndTheDialogStillClosesWithOk) {
    const struct {
        const char* name;
        std::function<void(OptionsDialogTest&)> spoil;
        QString (*message)(const QString& path);
    } cases[] = {
        {"cannot be read",
         [](OptionsDialogTest& t) {
             ASSERT_TRUE(QDir(t.dir.path()).mkdir(QStringLiteral("Tocalet.ini")));
         },
         [](const QString& p) { return "ファイル " + p + " は開けません."; }},
        {"cannot be replaced",
         [](OptionsDialogTest& t) {
             t.writeSettings("[Notes]\r\na=b\r\n");
             ASSERT_TRUE(QFile::setPermissions(
                 t.settingsPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
         },
         [](const QString& p) { return "ファイル " + p + " を作成できません."; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(settingsPath());
        QDir(dir.path()).rmdir(QStringLiteral("Tocalet.ini"));
        state.alarms.SoundFile = "chimes.wav";
        files.answers = {QStringLiteral("/snd/bell.wav")};
        auto& f = create();
        c.spoil(*this);
        ErrorBoxProbe probe;
        int result = 0;
        probe.run([&] {
            result = execWith(f, [&] {
                QTest::mouseClick(f.ui.OpenBtn, Qt::LeftButton);
                clickOk();
            });
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(probe.boxes, 1);
        EXPECT_EQ(probe.text, c.message(settingsPath()));
        EXPECT_EQ(state.alarms.SoundFile, "/snd/bell.wav") << "set before the file was opened";
        form.reset();
    }
}

// A sound name may hold a line break (pasted, or a file name chosen by browsing): saved as it
// is, it would end the Sound line and plant lines that the next start reads as settings.
TEST_F(OptionsDialogTest, ASoundWithALineBreakIsAWriteErrorAndPlantsNothing) {
    const QByteArray old = "[Alarm0]\r\nMin=5\r\nSec=0\r\nChk=1\r\n\r\n";
    const struct {
        const char* name;
        QString sound;
    } cases[] = {
        {"a planted section", QStringLiteral("bell.wav\n[Alarm0]\nMin=99")},
        {"a carriage return", QStringLiteral("bell.wav\r")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(old);
        auto& f = create();
        ErrorBoxProbe probe;
        int result = 0;
        probe.run([&] {
            result = execWith(f, [&] {
                QApplication::clipboard()->setText(c.sound);
                f.ui.ComboBox1->setFocus(Qt::TabFocusReason);
                f.ui.ComboBox1->selectAll();
                QTest::keySequence(f.ui.ComboBox1, QKeySequence::Paste);
                ASSERT_EQ(f.ui.ComboBox1->text(), c.sound);
                retype(f.ui.seMin0, "7");
                clickOk();
            });
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(probe.boxes, 1);
        EXPECT_EQ(probe.text, QStringLiteral("ストリームへの書き込みエラー."));
        EXPECT_EQ(readSettings(), old);
        form.reset();
    }
}

TEST_F(OptionsDialogTest, HelpShowsTheOptionsTopicAndEveryCloseEndsWithOneQuit) {
    enum class Ask { None, Click, AccessKey };
    const struct {
        const char* name;
        Ask help;
        std::function<void(ui::OptionsDialog&)> close;
        int result;
    } cases[] = {
        {"help, then OK", Ask::Click,
         [](ui::OptionsDialog& f) { QTest::mouseClick(f.ui.OKBtn, Qt::LeftButton); }, 1},
        {"help, then Cancel", Ask::Click,
         [](ui::OptionsDialog& f) { QTest::mouseClick(f.ui.CancelBtn, Qt::LeftButton); }, 2},
        {"help, then the close box", Ask::Click, [](ui::OptionsDialog& f) { f.close(); }, 2},
        {"help by its access key, then Esc", Ask::AccessKey,
         [](ui::OptionsDialog& f) { QTest::keyClick(f.ui.seMin0, Qt::Key_Escape); }, 2},
        {"no help, OK", Ask::None,
         [](ui::OptionsDialog& f) { QTest::mouseClick(f.ui.OKBtn, Qt::LeftButton); }, 1},
        {"no help, Cancel", Ask::None,
         [](ui::OptionsDialog& f) { QTest::mouseClick(f.ui.CancelBtn, Qt::LeftButton); }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.requests.clear();
        auto& f = create();
        const int result = execWith(f, [&] {
            if (c.help == Ask::AccessKey) {
                QTest::keyClick(f.ui.seMin0, Qt::Key_H, Qt::AltModifier);
                // A shortcut presses its button visibly, a moment later.
                EXPECT_TRUE(QTest::qWaitFor([&] { return !engine.requests.empty(); }, 2000));
            }
            if (c.help == Ask::Click) QTest::mouseClick(f.ui.HelpBtn, Qt::LeftButton);
            if (c.help != Ask::None) {
                ASSERT_EQ(engine.requests.size(), 1u);
                const ui::HelpRequest& shown = engine.requests.front();
                EXPECT_EQ(shown.command, ui::THelpCommand::Context);
                EXPECT_EQ(shown.data, 9u);
                EXPECT_EQ(fromUtf8(shown.file), helpPath());
            }
            c.close(f);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(quits(), 0) << "nothing quits before the dialog is destroyed";
        form.reset();
        ASSERT_EQ(engine.requests.size(), c.help != Ask::None ? 2u : 1u);
        const ui::HelpRequest& last = engine.requests.back();
        EXPECT_EQ(last.command, ui::THelpCommand::Quit);
        EXPECT_EQ(last.data, 0u);
        EXPECT_EQ(last.file, "");
        EXPECT_EQ(fromUtf8(help.HelpFile), helpPath());
    }
}

TEST_F(OptionsDialogTest, WithoutSoundHelpOrFileDialogTheButtonsDoNothing) {
    ui::TServices bare;
    bare.exePath = dir.filePath(QStringLiteral("Tocalet")).toStdString();
    form = std::make_unique<ui::OptionsDialog>(bare, state);
    const int result = execWith(*form, [&] {
        QTest::mouseClick(form->ui.ButtonPlay, Qt::LeftButton);
        QTest::mouseClick(form->ui.HelpBtn, Qt::LeftButton);
        QTest::mouseClick(form->ui.OpenBtn, Qt::LeftButton);
        EXPECT_EQ(form->ui.ComboBox1->text(), QStringLiteral("chimes.wav"));
        form->reject();
    });
    EXPECT_EQ(result, 2);
    form.reset();
}

// The real file-open dialog, driven as a user would: by typing into its name field.
class QtFileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (const char* name : {"bell.wav", "notes", "read.me"}) {
            QFile f(dir.filePath(QString::fromUtf8(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    }

    // Opens the dialog and runs act once it is up; dialogs still open after 10 s are cancelled.
    std::optional<QString> open(const QString& folder, const QString& preset,
                                const std::function<void(QFileDialog&)>& act) {
        QTimer poll;
        bool acted = false;
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!fd || acted) return;
            acted = true;
            act(*fd);
        });
        QTimer fallback;
        fallback.setSingleShot(true);
        QObject::connect(&fallback, &QTimer::timeout, &fallback, [] {
            ADD_FAILURE() << "the file dialog stayed open";
            // It may be asking something of its own on top.
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
            }
        });
        poll.start(10);
        fallback.start(10'000);
        ui::QtFileDialog dialog;
        const auto chosen = dialog.openFile(nullptr, folder, preset, filters);
        EXPECT_TRUE(acted);
        return chosen;
    }

    static void typeName(QFileDialog& fd, const QString& name) {
        auto* edit = fd.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, name);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // The names the file list shows, once the folder has been read.
    static QStringList listed(QFileDialog& fd, int atLeast) {
        auto* view = fd.findChild<QAbstractItemView*>(QStringLiteral("listView"));
        if (!view) return {};
        QStringList names;
        (void)QTest::qWaitFor(
            [&] {
                names.clear();
                const QModelIndex root = view->rootIndex();
                for (int r = 0; r < view->model()->rowCount(root); ++r)
                    names << view->model()->index(r, 0, root).data().toString();
                return names.size() >= atLeast;
            },
            3000);
        names.sort();
        return names;
    }

    QTemporaryDir dir;
    const QStringList filters = {QStringLiteral("サウンド(*.wav)"),
                                 QStringLiteral("全てのファイル(*.*)")};
};

TEST_F(QtFileDialogTest, GivesTheFullPathOfTheFileNamedEvenIfItDoesNotExist) {
    for (const char* name : {"bell.wav", "missing.wav"}) {
        SCOPED_TRACE(name);
        const auto chosen =
            open(dir.path(), {}, [&](QFileDialog& fd) { typeName(fd, QString::fromUtf8(name)); });
        EXPECT_EQ(chosen, dir.filePath(QString::fromUtf8(name)));
    }
}

TEST_F(QtFileDialogTest, CancellingGivesNothing) {
    EXPECT_EQ(open(dir.path(), {}, [](QFileDialog& fd) { fd.reject(); }), std::nullopt);
}

TEST_F(QtFileDialogTest, OpensInTheFolderWithTheFirstFilterAndThePresetFile) {
    const QString sub = dir.filePath(QStringLiteral("sub"));
    const auto chosen = open(dir.path(), sub + QStringLiteral("/x.wav"), [&](QFileDialog& fd) {
        EXPECT_EQ(fd.nameFilters(), filters);
        EXPECT_EQ(fd.selectedNameFilter(), filters.front());
        EXPECT_TRUE(fd.isSizeGripEnabled());
        EXPECT_EQ(QDir(fd.directory()).canonicalPath(), QDir(sub).canonicalPath());
        auto* edit = fd.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), QStringLiteral("x.wav"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_EQ(chosen, sub + QStringLiteral("/x.wav"));

    const auto plain = open(dir.path(), {}, [&](QFileDialog& fd) {
        EXPECT_EQ(QDir(fd.directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
        fd.reject();
    });
    EXPECT_EQ(plain, std::nullopt);
}

TEST_F(QtFileDialogTest, TheSoundFilterListsWaveFilesAndAllFilesListsEveryFile) {
    open(dir.path(), {}, [&](QFileDialog& fd) {
        EXPECT_EQ(listed(fd, 2), QStringList({"bell.wav", "sub"}));
        auto* types = fd.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        QTest::keyClick(types, Qt::Key_Down);
        EXPECT_EQ(fd.selectedNameFilter(), filters.back());
        EXPECT_EQ(listed(fd, 4), QStringList({"bell.wav", "notes", "read.me", "sub"}));
        fd.reject();
    });
}

}  // namespace
