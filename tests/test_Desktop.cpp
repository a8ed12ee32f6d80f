#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

#include "fakes/FakeHelpEngine.h"
#include "fakes/StripFixture.h"
#include "ui/AboutBox.h"
#include "ui/Help.h"
#include "ui/Icons.h"
#include "ui/OptionsDialog.h"

namespace {

// Asks the accessibility interface, as a screen reader does, so a name that Qt derives from a
// button's text counts too. A widget without an interface gives an empty name and so is reported
// as unnamed.
QString accessibleName(QWidget* w) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// The controls of a window that a screen reader would read without a name. Panels, the menu
// (its items are named by their texts) and the parts Qt builds inside a control are no controls.
QStringList unnamedControls(QWidget& window) {
    QStringList unnamed;
    const QList<QWidget*> children = window.findChildren<QWidget*>();
    for (QWidget* w : children) {
        // Compares the exact class: a plain QFrame or QWidget is passed over, but a QLabel, which
        // derives from QFrame, is still checked.
        const QMetaObject* kind = w->metaObject();
        if (kind == &QFrame::staticMetaObject || kind == &QWidget::staticMetaObject) continue;
        if (qobject_cast<QMenu*>(w) || w->objectName().startsWith(QStringLiteral("qt_"))) continue;
        if (accessibleName(w).isEmpty()) unnamed << w->objectName();
    }
    return unnamed;
}

// Waits in the event loop until the popup is the open one.
bool popupOpens(QWidget* popup) {
    return QTest::qWaitFor([popup] { return QApplication::activePopupWidget() == popup; }, 2000);
}

class Desktop : public StripFixture {
protected:
    // The window asks the help engine to quit as it goes, so it goes first.
    void TearDown() override { form.reset(); }

    // The program as installed: the executable in bin/, the help in share/tocalet/.
    ui::StripWindow& createInstalled() {
        EXPECT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("bin")));
        EXPECT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("share/tocalet")));
        QFile help(installedHelp());
        EXPECT_TRUE(help.open(QIODevice::WriteOnly));
        ui::TServices s = services();
        s.exePath = dir.filePath(QStringLiteral("bin/Tocalet")).toStdString();
        s.help = &helpSetting;
        form.reset();
        model.reset();
        model = std::make_unique<ui::StripModel>(s, state);
        form = std::make_unique<ui::StripWindow>(*model, s);
        form->show();
        return *form;
    }
    QString installedHelp() const {
        return dir.filePath(QStringLiteral("share/tocalet/Tocalet.hlp"));
    }

    ui::StripWindow& createActive() {
        auto& f = create();
        f.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        return f;
    }

    // Closes the topmost popup and asks again, as a submenu lies above the menu that opened it.
    void closePopups() {
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }

    FakeHelpEngine engine;
    ui::THelp helpSetting{engine, dir.filePath(QStringLiteral("bin/Tocalet")).toStdString()};
};

TEST_F(Desktop, EveryControlOfTheThreeWindowsHasAnAccessibleName) {
    writeSettings("[Alarm0]\nMin=5\nSec=0\n[Alarm2]\nMin=12\nSec=30\n");
    auto& f = create();
    ui::OptionsDialog options(services(), state);
    ui::AboutBox about;
    for (QWidget* window : std::initializer_list<QWidget*>{&f, &options, &about}) {
        SCOPED_TRACE(window->objectName().toStdString());
        EXPECT_EQ(unnamedControls(*window), QStringList());
    }

    const struct {
        QWidget* control;
        const char* name;
    } names[] = {
        {f.ui.laCounter, "経過時間 00:00"},
        {f.ui.ProgressBar0, "進行状況"},
        {f.ui.Label0, "時間1 05:00"},
        {f.ui.Label1, "時間2"},  // a slot that is off shows no time
        {f.ui.Label2, "時間3 12:30"},
        {f.ui.ButtonStart, "Start"},
        {options.ui.seMin0, "時間1 分"},
        {options.ui.seSec3, "時間4 秒"},
        {options.ui.cb2, "時間3 鳴らす"},
        {options.ui.ComboBox1, "アラーム音"},
        {about.ui.ProgramIcon, "Tocalet のアイコン"},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.control->objectName().toStdString());
        EXPECT_EQ(accessibleName(n.control), QString::fromUtf8(n.name));
    }
}

TEST_F(Desktop, NamesFollowTheCountTheButtonsAndNewAlarms) {
    separator = ".";
    auto& f = create();
    QTest::mouseClick(f.ui.ButtonStart, Qt::LeftButton);
    tickAfter(65'000);
    EXPECT_EQ(accessibleName(f.ui.laCounter), QStringLiteral("経過時間 01.05"));
    EXPECT_EQ(accessibleName(f.ui.ButtonStart), QStringLiteral("Stop"));
    EXPECT_EQ(accessibleName(f.ui.ButtonReset), QStringLiteral("ReStart"));

    writeSettings("[Alarm3]\nMin=2\nSec=0\n");
    model->loadAlarms();
    EXPECT_EQ(accessibleName(f.ui.Label3), QStringLiteral("時間4 02:00"));
}

TEST_F(Desktop, MenuKeysOpenTheMenuAtTheFocusedControl) {
    auto& f = createActive();
    QPushButton* start = f.ui.ButtonStart;
    // The menu is expected with its corner at the middle of the control, in screen coordinates.
    const QPoint atStart = start->mapToGlobal(start->rect().center());
    const struct {
        const char* name;
        std::function<void()> press;
        QWidget* focus;
        QPoint at;
    } cases[] = {
        {"Menu key", [&] { QTest::keyClick(start, Qt::Key_Menu); }, start, atStart},
        {"Shift+F10", [&] { QTest::keyClick(start, Qt::Key_F10, Qt::ShiftModifier); }, start,
         atStart},
        {"the keyboard context-menu event of X11's Menu key",
         [&] {
             // Sent at the pointer, as X11 does; the menu still opens at the control.
             QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(1, 1),
                                 start->mapToGlobal(QPoint(1, 1)));
             // Delivered before sendEvent returns, so the event may live on the stack.
             QApplication::sendEvent(start, &e);
         },
         start, atStart},
        {"no control focused: the window's corner", [&] { QTest::keyClick(&f, Qt::Key_Menu); }, &f,
         f.mapToGlobal(QPoint(0, 0))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.focus->setFocus();
        c.press();
        ASSERT_TRUE(popupOpens(f.ui.pum));
        EXPECT_EQ(f.ui.pum->pos(), c.at);
        closePopups();
    }

    start->setFocus();
    QTest::keyClick(start, Qt::Key_F10);
    // There is no event to wait for when nothing should happen, so a short span gives a wrong menu
    // time to appear.
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "F10 alone opens nothing";
}

TEST_F(Desktop, AccessKeysChooseItemsAndTheInstalledHelpIsFound) {
    auto& f = createInstalled();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.ui.ButtonStart->setFocus();

    QTest::keyClick(f.ui.ButtonStart, Qt::Key_Menu);
    ASSERT_TRUE(popupOpens(f.ui.pum));
    QTest::keyClick(f.ui.pum, 'h');
    ASSERT_TRUE(popupOpens(f.ui.Help1));
    QTest::keyClick(f.ui.Help1, 'c');
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    ASSERT_EQ(engine.requests.size(), 1u);
    EXPECT_EQ(engine.requests[0].command, ui::THelpCommand::Finder);
    EXPECT_EQ(engine.requests[0].file, installedHelp().toStdString());

    QTest::keyClick(f.ui.ButtonStart, Qt::Key_Menu);
    ASSERT_TRUE(popupOpens(f.ui.pum));
    QTest::keyClick(f.ui.pum, 's');
    EXPECT_TRUE(model->running());

    // The options dialog's help button finds the same file.
    bool answered = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto* dialog = dynamic_cast<ui::OptionsDialog*>(QApplication::activeModalWidget());
        if (!dialog || answered) return;
        answered = true;
        QTest::mouseClick(dialog->ui.HelpBtn, Qt::LeftButton);
        dialog->reject();
    });
    poll.start();
    QTest::keyClick(f.ui.ButtonStart, Qt::Key_Menu);
    ASSERT_TRUE(popupOpens(f.ui.pum));
    QTest::keyClick(f.ui.pum, 'o');
    EXPECT_TRUE(answered) << "the options dialog did not open";
    ASSERT_GE(engine.requests.size(), 2u);
    EXPECT_EQ(engine.requests[1].command, ui::THelpCommand::Context);
    EXPECT_EQ(engine.requests[1].file, installedHelp().toStdString());
}

TEST_F(Desktop, SpaceReturnAndEnterPressTheFocusedButton) {
    auto& f = createActive();
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {"Space", Qt::Key_Space, Qt::NoModifier},
        {"Return", Qt::Key_Return, Qt::NoModifier},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        f.ui.ButtonStart->setFocus();
        QTest::keyClick(f.ui.ButtonStart, k.key, k.modifiers);
        EXPECT_TRUE(model->running());
        EXPECT_EQ(f.ui.ButtonStart->text(), QStringLiteral("Stop"));
        tickAfter(1'000);
        QTest::keyClick(f.ui.ButtonStart, k.key, k.modifiers);
        EXPECT_FALSE(model->running());
        EXPECT_EQ(f.ui.laCounter->text(), QStringLiteral("00:01"));

        f.ui.ButtonReset->setFocus();
        QTest::keyClick(f.ui.ButtonReset, k.key, k.modifiers);
        EXPECT_EQ(f.ui.laCounter->text(), QStringLiteral("00:00"));
        tickAfter(1'000);
    }

    f.ui.ButtonStart->setFocus();
    QTest::keyClick(f.ui.ButtonStart, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(model->running()) << "Ctrl+Return is no press";
}

// The icon is compiled in as pixels; each size must be its picture, pixel for pixel (a wrong byte
// order or an alpha taken as premultiplied when it is not shows in the edges).
TEST(ProgramIcon, EverySizeIsThePictureItWasMadeFrom) {
    const QIcon icon = ui::programIcon();
    for (int size : {16, 32, 48, 64, 128}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
        const QImage picture = QImage(QStringLiteral(":/icons/tocalet-%1.png").arg(size))
                                   .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // A picture missing from the resources loads as a null image; stop here rather than
        // compare with nothing.
        ASSERT_FALSE(picture.isNull());
        // Both sides are brought to one format, because QImage treats images of different formats
        // as unequal.
        const QImage drawn = icon.pixmap(QSize(size, size))
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_TRUE(drawn == picture) << "the pixels differ from the picture";
    }
}

// The window manager gets the icon once the window has drawn, or after a second from a window
// that never draws; never with the window itself.
TEST(ProgramIcon, ComesAfterTheFirstFrameOrAfterASecondWithoutOne) {
    // Only watches: returning false lets the paint event go on to the window.
    struct PaintSeen : QObject {
        bool painted = false;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) painted = true;
            return false;
        }
    };
    // The application's icon outlives the windows, so it is cleared here, between the two halves
    // and at the end. Otherwise the icon from the first half would satisfy the second.
    QApplication::setWindowIcon(QIcon());
    {
        QWidget window;
        window.resize(100, 40);
        ui::giveIconAfterFirstFrame(window);
        PaintSeen seen;
        window.installEventFilter(&seen);
        window.show();
        EXPECT_TRUE(QApplication::windowIcon().isNull()) << "given with the window";
        ASSERT_TRUE(QTest::qWaitFor([&] { return seen.painted; }, 5000));
        // From the loop right after the frame, without waiting for the second.
        QCoreApplication::processEvents();
        // Just two rounds of the loop and no timed wait: an icon that came only with the
        // one-second fallback would still be missing here.
        QCoreApplication::processEvents();
        EXPECT_FALSE(QApplication::windowIcon().isNull()) << "not given after the first frame";
        EXPECT_TRUE(window.windowIcon().availableSizes().contains(QSize(128, 128)));
    }
    QApplication::setWindowIcon(QIcon());
    {
        // Never shown, so it gets no paint event and only the fallback can bring the icon.
        QWidget hidden;
        ui::giveIconAfterFirstFrame(hidden);
        QCoreApplication::processEvents();
        EXPECT_TRUE(QApplication::windowIcon().isNull());
        EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::windowIcon().isNull(); }, 5000))
            << "not given without a frame";
    }
    QApplication::setWindowIcon(QIcon());
}

}  // namespace
