#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "ui/SpinEdit.h"

namespace {

// A spin edit of 0 to 59 in an active window, with a button to move the focus to.
class SpinEditTest : public ::testing::Test {
protected:
    // The locale is set before the widgets exist, so the decimal separator is a point whatever the
    // machine uses. A failed ASSERT here makes googletest skip the test body.
    void SetUp() override {
        QLocale::setDefault(QLocale::c());
        auto* layout = new QVBoxLayout(&window);
        // The dialog owns both child widgets, so nothing here deletes them.
        spin = new ui::TSpinEdit(&window);
        spin->setMinValue(0);
        spin->setMaxValue(59);
        next = new QPushButton(QStringLiteral("next"), &window);
        layout->addWidget(spin);
        layout->addWidget(next);
        window.show();
        window.activateWindow();
        // A widget reports hasFocus() only in the active window, so the focus request below has to
        // wait for activation.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        spin->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(spin->hasFocus());
    }

    // The default locale outlives the fixture; without this reset a test that switches it would
    // leak its separator into later ones.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    QLineEdit* edit() const { return spin->findChild<QLineEdit*>(); }

    // Starts from a field holding text, as if the user had put it there.
    void start(const QString& text) {
        // setText() bypasses the key handling, so a case can begin with text that typing would
        // refuse, such as "abc" or "$1E". It also replaces whatever the previous case left.
        edit()->setText(text);
        // Puts the cursor after the last character with nothing selected, so typed text is
        // appended: "4" followed by the key 2 gives "42".
        edit()->end(false);
    }

    // sendEvent() delivers at once, without the event queue, so the caller can check the field as
    // soon as this returns. The target is the spin edit, not its inner line edit.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, k, mods, text);
        QKeyEvent release(QEvent::KeyRelease, k, mods, text);
        QApplication::sendEvent(spin, &press);
        QApplication::sendEvent(spin, &release);
    }

    // Each character as the keyboard delivers it: a key code where there is one, and the text.
    void typeChar(QChar c) {
        // Qt's codes for these keys equal the upper-case ASCII character, so 'a' is sent as
        // Qt::Key_A while its text stays "a". A full-width digit or kana falls outside the ranges
        // and goes out as Key_unknown, leaving its text as the sole clue to what was typed.
        const char16_t u = c.toUpper().unicode();
        const bool plain = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || u == u' ' ||
                           u == u'+' || u == u'-' || u == u'.' || u == u',';
        key(plain ? Qt::Key(u) : Qt::Key_unknown, Qt::NoModifier, QString(c));
    }

    // A script of typed characters and {tokens}: {Up}, {Down}, {CtrlUp}, {PgUp}, {Back}, {All}
    // (select all), {Dec} (the locale's decimal separator), {Paste:text} (Ctrl+V), {CtrlV:text}
    // (Ctrl+V with the text "v"), {ShiftIns:text}.
    void play(const QString& script) {
        for (qsizetype i = 0; i < script.size(); ++i) {
            if (script[i] != u'{') {
                typeChar(script[i]);
                continue;
            }
            // In "1{Dec}5" the brace is at 1 and its partner at 5, so the token is the three
            // characters between them. Every opening brace needs a closing one: indexOf() would
            // otherwise give -1 and send the loop back to the start of the script.
            const qsizetype close = script.indexOf(u'}', i);
            const QString token = script.mid(i + 1, close - i - 1);
            i = close;
            if (token == u"Up")
                key(Qt::Key_Up);
            else if (token == u"Down")
                key(Qt::Key_Down);
            else if (token == u"CtrlUp")
                key(Qt::Key_Up, Qt::ControlModifier);
            else if (token == u"PgUp")
                key(Qt::Key_PageUp);
            else if (token == u"Back")
                key(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
            else if (token == u"All")
                key(Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
            else if (token == u"Dec")
                typeChar(QLocale().decimalPoint().front());
            else if (token.startsWith(u"Paste:")) {
                // The clipboard is filled before the key goes out, because the paste reads it
                // while the key is being handled. The 6 skips the prefix "Paste:".
                QApplication::clipboard()->setText(token.mid(6));
                key(Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
            } else if (token.startsWith(u"CtrlV:")) {
                // Some platforms report the shortcut with its letter rather than ^V.
                QApplication::clipboard()->setText(token.mid(6));
                // The text is a plain letter here, which typing would refuse, so the paste happens
                // only if the key and modifier are considered too.
                key(Qt::Key_V, Qt::ControlModifier, QStringLiteral("v"));
            } else if (token.startsWith(u"ShiftIns:")) {
                QApplication::clipboard()->setText(token.mid(9));
                key(Qt::Key_Insert, Qt::ShiftModifier);
            } else {
                // Records a failure but lets the rest of the script run, so a misspelt token
                // cannot pass unnoticed.
                ADD_FAILURE() << "unknown token " << token.toStdString();
            }
        }
    }

    // Held by value, so it is destroyed with the fixture and takes its children along; the two
    // pointers below merely refer to them.
    QDialog window;
    ui::TSpinEdit* spin = nullptr;
    QPushButton* next = nullptr;
};

// One row: the text to begin with, the script to play, then the expected text and value. The
// strings are UTF-8. A value of 0 also stands for text that is no whole number, which is why the
// text is compared as well.
struct EditCase {
    const char* name;
    const char* start;
    const char* script;
    const char* text;
    int value;
};

// A refused character drops out and the rest of the script carries on, so "4a2Z" ends as "42".
// Numbers outside 0 to 59 are reported unbounded here, since the focus never leaves the field.
TEST_F(SpinEditTest, TypingTakesDigitsSignsAndTheDecimalSeparatorOnly) {
    const EditCase cases[] = {
        {"digits", "", "42", "42", 42},
        {"letters are refused", "", "4a2Z", "42", 42},
        {"a space is refused", "", "4 2", "42", 42},
        {"full-width digits are refused", "", "１2", "2", 2},
        {"kana is refused", "", "あ5", "5", 5},
        {"a minus sign, not clamped while typing", "", "-3", "-3", -3},
        {"a plus sign", "", "+7", "+7", 7},
        {"out of range is kept while the field has the focus", "", "75", "75", 75},
        {"the decimal separator is typed, but is no whole number", "", "1{Dec}5", "1.5", 0},
        {"the other separator is refused", "", "1,5", "15", 15},
        {"typing after the text", "4", "2", "42", 42},
        {"select all and retype", "31", "{All}7", "7", 7},
        {"backspace is a control key and goes through", "42", "{Back}", "4", 4},
        {"clearing gives an empty field worth 0", "4", "{Back}", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(QString::fromUtf8(c.start));
        play(QString::fromUtf8(c.script));
        EXPECT_EQ(spin->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(spin->value(), c.value);
    }
}

TEST_F(SpinEditTest, TheDecimalSeparatorFollowsTheLocale) {
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    // Without a comma from the locale data the script below would test something else, so the test
    // stops here.
    ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    start({});
    // The field was built under the C locale, so the comma gets in only if the separator follows
    // the current default. The point is then refused, leaving "1,52", which is no whole number and
    // counts as 0.
    play(QStringLiteral("1,5.2"));
    EXPECT_EQ(spin->text(), QStringLiteral("1,52"));
    EXPECT_EQ(spin->value(), 0);
}

// Pasted text skips the character filter, but typing after it does not: "ab" is pasted, c is
// refused and 1 is added. "$1E" is worth 16 + 14 = 30.
TEST_F(SpinEditTest, PasteIsTakenWhateverItHolds) {
    const EditCase cases[] = {
        {"letters", "", "{Paste:abc}", "abc", 0},
        {"a number with a unit", "", "{Paste:12x}", "12x", 0},
        {"leading spaces are part of the number", "", "{Paste: 7}", " 7", 7},
        {"hexadecimal reads as a number", "", "{Paste:$1E}", "$1E", 30},
        {"out of range", "", "{Paste:75}", "75", 75},
        {"kana, by Shift+Insert", "", "{ShiftIns:あいう}", "あいう", 0},
        {"Ctrl+V reported with its letter", "", "{CtrlV:xyz}", "xyz", 0},
        {"pasted after typed text", "1", "{Paste:2}", "12", 12},
        {"typing after a paste is still filtered", "", "{Paste:ab}c1", "ab1", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(QString::fromUtf8(c.start));
        play(QString::fromUtf8(c.script));
        EXPECT_EQ(spin->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(spin->value(), c.value);
    }
}

// The results fit one rule: read the value, add or take one, then bound the result. So 75 gives 74
// and then 59, -3 gives -2 and then 0, and a word counts as 0, so Up makes it 1. The result is
// written in decimal, even after hexadecimal.
TEST_F(SpinEditTest, UpAndDownStepByOneAndStopAtTheLimits) {
    const EditCase cases[] = {
        {"up from 0", "0", "{Up}", "1", 1},
        {"down from 1", "1", "{Down}", "0", 0},
        {"down at 0 stays at 0", "0", "{Down}{Down}", "0", 0},
        {"up to 59 and no further", "57", "{Up}{Up}{Up}{Up}", "59", 59},
        {"up at 59 does not wrap", "59", "{Up}", "59", 59},
        {"down from 59", "59", "{Down}", "58", 58},
        {"a number above the range steps into it", "75", "{Down}", "59", 59},
        {"a negative number steps into the range", "-3", "{Up}", "0", 0},
        {"stepping a word starts from 0", "abc", "{Up}", "1", 1},
        {"stepping down from a word stays at 0", "abc", "{Down}", "0", 0},
        {"hexadecimal steps and turns decimal", "$1E", "{Up}", "31", 31},
        {"page up does not step", "5", "{PgUp}", "5", 5},
        {"Ctrl+Up steps by one too", "5", "{CtrlUp}", "6", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(QString::fromUtf8(c.start));
        play(QString::fromUtf8(c.script));
        EXPECT_EQ(spin->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(spin->value(), c.value);
    }
}

// Where the buttons lie depends on the style and the widget's size, so the test asks the style for
// their rectangles and clicks the centres, in the widget's own coordinates.
TEST_F(SpinEditTest, TheArrowButtonsStepAndStopAtTheLimits) {
    QStyleOptionSpinBox opt;
    opt.initFrom(spin);
    opt.subControls = QStyle::SC_All;
    opt.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    opt.frame = true;
    const QPoint up = spin->style()
                          ->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxUp, spin)
                          .center();
    const QPoint down = spin->style()
                            ->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxDown, spin)
                            .center();

    start(QStringLiteral("58"));
    QTest::mouseClick(spin, Qt::LeftButton, {}, up);
    EXPECT_EQ(spin->text(), QStringLiteral("59"));
    // The second click meets the limit and must change nothing; the pair of Down clicks from 1
    // does the same at 0.
    QTest::mouseClick(spin, Qt::LeftButton, {}, up);
    EXPECT_EQ(spin->text(), QStringLiteral("59"));
    start(QStringLiteral("1"));
    QTest::mouseClick(spin, Qt::LeftButton, {}, down);
    QTest::mouseClick(spin, Qt::LeftButton, {}, down);
    EXPECT_EQ(spin->text(), QStringLiteral("0"));
}

TEST_F(SpinEditTest, TheWheelStepsOneANotch) {
    // The delta is in eighths of a degree, where 120 is one notch of a common wheel. The pixel
    // delta is left empty, so the angle is all the field has to go by.
    auto wheel = [this](int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const QPointF at(spin->width() / 2.0, spin->height() / 2.0);
        QWheelEvent e(at, spin->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(spin, &e);
    };
    start(QStringLiteral("10"));
    wheel(120);
    EXPECT_EQ(spin->text(), QStringLiteral("11"));
    wheel(-120);
    wheel(-120);
    EXPECT_EQ(spin->text(), QStringLiteral("9"));
    // A fine-grained wheel steps once its deltas add up to one notch.
    wheel(60);
    // Half a notch must not move the number yet, but it has to be remembered for the next event.
    EXPECT_EQ(spin->text(), QStringLiteral("9"));
    wheel(60);
    EXPECT_EQ(spin->text(), QStringLiteral("10"));
    // One event can carry several notches: 360 is three steps, from 10 to 13.
    wheel(120 * 3);
    EXPECT_EQ(spin->text(), QStringLiteral("13"));
    // No modifier makes bigger steps.
    wheel(120, Qt::ControlModifier);
    wheel(120, Qt::ShiftModifier);
    // 13 plus one step for each of the two events; Ctrl would make a stock QAbstractSpinBox take
    // ten.
    EXPECT_EQ(spin->text(), QStringLiteral("15"));
    start(QStringLiteral("59"));
    wheel(120);
    EXPECT_EQ(spin->text(), QStringLiteral("59"));
    start(QStringLiteral("0"));
    wheel(-120);
    EXPECT_EQ(spin->text(), QStringLiteral("0"));
}

// The text is rewritten only when its number is out of range: "$FF" is 255 and becomes "59", while
// "007" and "$1E" stay as written. -2147483648 still fits 32 bits and is raised to 0, but
// 2147483648 is one too many, so it counts as text and is left alone.
TEST_F(SpinEditTest, LeavingTheFieldBringsANumberIntoRangeAndLeavesOtherTextAlone) {
    const struct {
        const char* name;
        const char* typed;
        const char* shown;
        int value;
    } cases[] = {
        {"above the range", "75", "59", 59},
        {"below the range", "-3", "0", 0},
        {"a plus sign above the range", "+75", "59", 59},
        {"hexadecimal above the range is shown in decimal", "$FF", "59", 59},
        {"the lowest integer", "-2147483648", "0", 0},
        {"leading spaces", " 75", "59", 59},
        {"in range, kept as written", "007", "007", 7},
        {"hexadecimal in range, kept as written", "$1E", "$1E", 30},
        {"a word stays", "abc", "abc", 0},
        {"a decimal fraction stays", "1.5", "1.5", 0},
        {"beyond 32 bits is no number and stays", "2147483648", "2147483648", 0},
        {"empty stays empty", "", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case ended with the focus on the button, so it has to come back before the
        // field can be left again.
        spin->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(spin->hasFocus());
        start(QString::fromUtf8(c.typed));
        QTest::keyClick(spin, Qt::Key_Tab);
        // Rows whose text should stay would pass even if Tab had done nothing, so the move itself
        // is checked.
        ASSERT_TRUE(next->hasFocus());
        EXPECT_EQ(spin->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(spin->value(), c.value);
    }
}

TEST_F(SpinEditTest, AnotherWindowComingToTheFrontDoesNotClamp) {
    start(QStringLiteral("75"));
    for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        // The event is made by hand, so the reason it carries is what tells it from a real
        // departure. The text is set once, before the loop, because neither reason may alter it.
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(spin, &out);
        EXPECT_EQ(spin->text(), QStringLiteral("75")) << "reason " << reason;
    }
}

// Unlike typing, setValue() bounds the number at once, while the field still has the focus.
TEST_F(SpinEditTest, SettingAValueBringsItIntoRange) {
    const struct {
        int set;
        const char* shown;
    } cases[] = {{75, "59"}, {-3, "0"}, {59, "59"}, {0, "0"}, {17, "17"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        spin->setValue(c.set);
        EXPECT_EQ(spin->text(), QString::fromUtf8(c.shown));
    }
}

TEST_F(SpinEditTest, EnterIsLeftToTheDialogWithTheTextAsTyped) {
    next->setDefault(true);
    // -1 means the button was never pressed; the handler stores the value as the dialog's code
    // would see it at the moment of the click.
    int pressedWith = -1;
    QObject::connect(next, &QPushButton::clicked, next, [&] { pressedWith = spin->value(); });
    start(QStringLiteral("75"));
    QTest::keyClick(spin, Qt::Key_Return);
    EXPECT_EQ(pressedWith, 75);
    EXPECT_EQ(spin->text(), QStringLiteral("75"));
    // The focus must stay put, since losing it would have turned 75 into 59.
    EXPECT_TRUE(spin->hasFocus());
}

// A screen reader reads the field's number and its real limits, and can set a number, which the
// limits then bound as typing would.
TEST_F(SpinEditTest, AssistiveTechnologyReadsTheValueAndTheRealLimits) {
    // The rows cover the usual range, one with a negative lower limit, and one where both limits
    // are equal, so that setting 0 has to give 1.
    const struct {
        int minimum, maximum, value;
        int set, shown;
    } cases[] = {{0, 59, 17, 75, 59}, {-5, 120, -3, 100, 100}, {1, 1, 1, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum);
        // The limits go first because setValue() bounds by those in force: under the first row's 0
        // to 59, the -3 of the second would turn into 0.
        spin->setMinValue(c.minimum);
        spin->setMaxValue(c.maximum);
        spin->setValue(c.value);
        // Qt keeps the interface and frees it, so the test must not delete it.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(spin);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::SpinBox);
        QAccessibleValueInterface* range = iface->valueInterface();
        ASSERT_NE(range, nullptr);
        EXPECT_EQ(range->minimumValue().toInt(), c.minimum);
        EXPECT_EQ(range->maximumValue().toInt(), c.maximum);
        EXPECT_EQ(range->currentValue().toInt(), c.value);
        EXPECT_EQ(range->minimumStepSize().toInt(), 1);
        EXPECT_EQ(iface->text(QAccessible::Value), QString::number(c.value));
        // Writing through the interface is bounded like setValue(): 75 becomes 59 in the first
        // row, while 100 fits the second and is kept.
        range->setCurrentValue(c.set);
        EXPECT_EQ(spin->text(), QString::number(c.shown));
    }
}

// What the field shows reaches a screen reader as text too: pasted letters that stay in the
// field, whose number reads as 0, are read as the letters.
TEST_F(SpinEditTest, AssistiveTechnologyReadsTheShownTextAsWellAsTheNumber) {
    const EditCase cases[] = {
        {"letters", "", "{Paste:abc}", "abc", 0},
        {"kana", "", "{ShiftIns:あいう}", "あいう", 0},
        {"a number out of range", "", "{Paste:75}", "75", 75},
        {"a number", "1", "2", "12", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(QString::fromUtf8(c.start));
        play(QString::fromUtf8(c.script));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(spin);
        ASSERT_NE(iface, nullptr);
        QAccessibleTextInterface* text = iface->textInterface();
        ASSERT_NE(text, nullptr);
        const QString shown = QString::fromUtf8(c.text);
        EXPECT_EQ(text->characterCount(), shown.size());
        EXPECT_EQ(text->text(0, text->characterCount()), shown);
        EXPECT_EQ(iface->valueInterface()->currentValue().toInt(), c.value);
    }
}

}  // namespace
