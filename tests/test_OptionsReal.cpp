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

void clickIn(const QString& window, int x, int y) {
    xdotool(
        {"mousemove", "--window", window, QString::number(x), QString::number(y), "click", "1"});
}

// The program's visible windows other than those already known.
std::optional<QString> newWindow(const RealProgram& program, const QStringList& known) {
    const QString ids = xdotool({"search", "--all", "--onlyvisible", "--pid",
                                 QString::number(program.pid()), "--name", "."});
    for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) {
        if (!known.contains(id)) return id;
    }
    return std::nullopt;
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
    QTest::qWait(150);  // frame margins arrive shortly after mapping

    const QRect client = RealProgram::clientRect(*dialog);
    EXPECT_EQ(client.size(), QSize(kDialogWidth, kDialogHeight));
    // The frame is openbox's: 1 pixel at the sides, 20 above, 5 below.
    const QRect outer = client.adjusted(-1, -20, 1, 5);
    EXPECT_LE((outer.center() - screenRect().center()).manhattanLength(), 4)
        << "the frame is centred on the screen";

    clickIn(*dialog, kOpenX, kOpenY);
    const auto browser = RealProgram::waitFor(
        [&] {
            return newWindow(program, {program.window(), *dialog});
        },
        5000);
    ASSERT_TRUE(browser.has_value()) << "the file dialog did not open";
    xdotool({"windowactivate", "--sync", *browser});
    QTest::qWait(200);
    // The name field has the focus; a full path goes there as well as a name.
    xdotool({"type", "--delay", "10", bell});
    xdotool({"key", "Return"});
    const bool closed = RealProgram::waitFor(
        [&] {
            return !newWindow(program, {program.window(), *dialog}).has_value();
        },
        3000);
    if (!closed) {
        // A completion list that was open took the first Return.
        xdotool({"key", "Return"});
    }
    ASSERT_TRUE(RealProgram::waitFor(
        [&] {
            return !newWindow(program, {program.window(), *dialog}).has_value();
        },
        3000))
        << "the file dialog stayed open";

    clickIn(*dialog, kPlayX, kPlayY);
    QTest::qWait(300);
    EXPECT_TRUE(program.findWindow(QStringLiteral("^オプション$")).has_value())
        << "playing leaves the dialog open";
    EXPECT_FALSE(newWindow(program, {program.window(), *dialog}).has_value())
        << "playing showed another window (an error box?)";

    clickIn(*dialog, kOkX, kOkY);
    ASSERT_TRUE(RealProgram::waitFor(
        [&] { return !program.findWindow(QStringLiteral("^オプション$")).has_value(); }, 3000))
        << "OK did not close the dialog";

    QFile settings(program.settingsPath());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray text = settings.readAll();
    EXPECT_TRUE(text.contains("[Alarm0]\r\nMin=0\r\nSec=0\r\nChk=0\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("[Config]\r\nSound=" + bell.toUtf8() + "\r\n")) << text.toStdString();
    EXPECT_EQ(program.process().state(), QProcess::Running);
}

}  // namespace
