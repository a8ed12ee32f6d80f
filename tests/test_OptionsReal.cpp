#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "support/RealProgram.h"

namespace {

// Client coordinates of the design layout: a spot on the main window's bar, and the middles
// of the options dialog's buttons.
constexpr int kBarX = 100, kBarY = 34;
constexpr int kOpenX = 8 + 192 + 37, kOpenY = 200 + 24 + 12;
constexpr int kPlayX = 8 + 144 + 17, kPlayY = 200 + 24 + 12;
constexpr int kOkX = 91 + 37, kOkY = 274 + 2 + 12;
constexpr int kDialogWidth = 332, kDialogHeight = 308;

QString xdotool(const QStringList& args) {
    return RealProgram::run(QStringLiteral("xdotool"), args);
}

QRect screenRect() {
    const QString info = RealProgram::run(QStringLiteral("xwininfo"), {"-root"});
    const QRegularExpression re(QStringLiteral("-geometry (\\d+)x(\\d+)"));
    const auto m = re.match(info);
    return {0, 0, m.captured(1).toInt(), m.captured(2).toInt()};
}

TEST(OptionsReal, BrowsingPlayingAndOkSaveTheChosenSound) {
    REQUIRE_DISPLAY();
    QTemporaryDir sounds;
    ASSERT_TRUE(sounds.isValid());
    const QString bell = sounds.filePath(QStringLiteral("bell.wav"));
    // The program plays what it finds; whether this plays is not what is tested here.
    const QString shipped = RealProgram::builtProgram().section('/', 0, -2) + "/chimes.wav";
    if (!QFile::copy(shipped, bell)) {
        QFile f(bell);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    RealProgram program;
    ASSERT_TRUE(program.start());

    program.click(kBarX, kBarY, 3);
    ASSERT_TRUE(RealProgram::waitFor([&] { return program.popupMenu(); }, 3000))
        << "no popup menu appeared";
    xdotool({"key", "o"});
    const auto dialog = RealProgram::waitFor(
        [&] { return program.findWindow(QStringLiteral("^オプション$")); }, 5000);
    ASSERT_TRUE(dialog.has_value()) << "the options dialog did not open";
    ASSERT_TRUE(RealProgram::waitForFrame(*dialog));

    const QRect client = RealProgram::clientRect(*dialog);
    EXPECT_EQ(client.size(), QSize(kDialogWidth, kDialogHeight));
    const QRect outer = RealProgram::outer(*dialog);
    EXPECT_LE((outer.center() - screenRect().center()).manhattanLength(), 4)
        << "the frame is centred on the screen";

    RealProgram::click(*dialog, kOpenX, kOpenY);
    const QStringList known{program.window(), *dialog};
    const auto browser = RealProgram::waitFor([&] { return program.newWindow(known); }, 5000);
    ASSERT_TRUE(browser.has_value()) << "the file dialog did not open";
    xdotool({"windowactivate", "--sync", *browser});
    // The name field has the focus; a full path goes there as well as a name.
    xdotool({"type", "--delay", "10", bell});
    xdotool({"key", "Return"});
    const bool closed =
        RealProgram::waitFor([&] { return !program.newWindow(known).has_value(); }, 3000);
    if (!closed) {
        // A completion list that was open took the first Return.
        xdotool({"key", "Return"});
    }
    ASSERT_TRUE(RealProgram::waitFor([&] { return !program.newWindow(known).has_value(); }, 3000))
        << "the file dialog stayed open";

    RealProgram::click(*dialog, kPlayX, kPlayY);
    // An error box would come within this span; nothing else tells that none will.
    const auto other = RealProgram::waitFor([&] { return program.newWindow(known); }, 500);
    EXPECT_FALSE(other.has_value()) << "playing showed another window (an error box?)";
    EXPECT_TRUE(program.findWindow(QStringLiteral("^オプション$")).has_value())
        << "playing leaves the dialog open";

    RealProgram::click(*dialog, kOkX, kOkY);
    ASSERT_TRUE(RealProgram::waitFor(
        [&] { return !program.findWindow(QStringLiteral("^オプション$")).has_value(); }, 3000))
        << "OK did not close the dialog";

    const QByteArray text = program.readSettings().value_or(QByteArray());
    EXPECT_TRUE(text.contains("[Alarm0]\r\nMin=0\r\nSec=0\r\nChk=0\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("[Config]\r\nSound=" + bell.toUtf8() + "\r\n")) << text.toStdString();
    EXPECT_TRUE(program.running());
}

}  // namespace
