#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include "fakes/ErrorBoxProbe.h"
#include "fakes/StripFixture.h"
#include "ui/ErrorBox.h"

namespace {

class WindowSettings : public StripFixture {
protected:
    // Services whose executable's "folder" is a file, so that no settings file can ever be made
    // beside it, nor in the per-user folder, which lies below the same file.
    ui::TServices unsaveableServices() {
        QFile blocker(dir.filePath(QStringLiteral("bin")));
        EXPECT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        setConfigHome(dir.filePath(QStringLiteral("bin/config")));
        ui::TServices s = services();
        s.exePath = dir.filePath(QStringLiteral("bin/Tocalet")).toStdString();
        return s;
    }
};

TEST_F(WindowSettings, FirstRunUsesTheDesignAndTheFirstCloseWritesTheWindowSection) {
    auto& f = create();
    EXPECT_EQ(f.outerBounds(), QRect(100, 116, 235, 80));
    EXPECT_EQ(f.palette().color(QPalette::Window),
              QApplication::palette(&f).color(QPalette::Window));
    EXPECT_FALSE(f.ui.StayOnTop->isChecked());
    EXPECT_FALSE(f.ui.pumBsNone->isChecked());
    EXPECT_FALSE(QFile::exists(settingsPath())) << "reading creates nothing";
    f.close();
    EXPECT_EQ(readSettings(), QByteArray("[Window]\r\nLeft=100\r\nTop=116\r\nWidth=235\r\n"
                                         "Height=80\r\nStayOnTop=0\r\npumBsNone=0\r\n\r\n"));
}

TEST_F(WindowSettings, PlaceSizeColourAndMarksComeFromTheFileAndGoBackOnClose) {
    writeSettings(
        "[window]\r\nLeft=300\r\nTop=200\r\nWidth=400\r\nHeight=60\r\nColor=255\r\n"
        "StayOnTop=1\r\npumBsNone=1\r\n\r\n[Notes]\r\na=b\r\n");
    auto& f = create();
    EXPECT_EQ(f.outerBounds(), QRect(300, 200, 400, 60));
    EXPECT_EQ(f.palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_TRUE(f.ui.StayOnTop->isChecked());
    EXPECT_TRUE(f.ui.pumBsNone->isChecked());
    f.move(310, 210);
    f.close();
    EXPECT_EQ(
        readSettings(),
        QByteArray("[window]\r\nLeft=310\r\nTop=210\r\nWidth=400\r\nHeight=60\r\nColor=255\r\n"
                   "StayOnTop=1\r\npumBsNone=1\r\n\r\n[Notes]\r\na=b\r\n\r\n"));
}

TEST_F(WindowSettings, ValuesMissingOrMalformedKeepTheWindowsOwn) {
    struct Case {
        const char* name;
        const char* file;
        QRect bounds;
        QColor background;
    };
    const QColor face = QApplication::palette().color(QPalette::Window);
    const Case cases[] = {
        {"only Top stored: Left is 100, not the design's 945", "[Window]\nTop=50\n",
         QRect(100, 50, 235, 80), face},
        {"a taller stored height shows as 80", "[Window]\nHeight=300\nColor=$FF0000\n",
         QRect(100, 116, 235, 80), QColor(0, 0, 255)},
        {"malformed values give the defaults", "[Window]\nLeft=12px\nWidth=\nColor=blue\n",
         QRect(100, 116, 235, 80), face},
        {"a system colour", "[Window]\nColor=$80000005\n", QRect(100, 116, 235, 80),
         QApplication::palette().color(QPalette::Base)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(c.file);
        ui::TProgramState fresh;
        ui::StripModel fModel(services(), fresh);
        ui::StripWindow f(fModel, services());
        EXPECT_EQ(f.outerBounds(), c.bounds);
        EXPECT_EQ(f.palette().color(QPalette::Window), c.background);
    }
}

// A stored place from which the window would not show (a monitor unplugged, a resolution
// changed, a hand-edited file) opens on the screen instead, and the next close stores that.
TEST_F(WindowSettings, APlaceOffTheScreenOpensOnItAndAVisibleOneStays) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(screen.topLeft(), QPoint(0, 0));
    const int w = screen.width(), h = screen.height();
    struct Case {
        const char* name;
        QByteArray file;
        QRect bounds;
    };
    const Case cases[] = {
        {"below the screen", "[Window]\nLeft=300\nTop=3000\n", QRect(300, h - 80, 235, 80)},
        {"left of it", "[Window]\nLeft=-5000\nTop=200\n", QRect(0, 200, 235, 80)},
        {"wider than it", "[Window]\nLeft=300\nTop=200\nWidth=2147483647\n", QRect(0, 200, w, 80)},
        {"at the far end of int", "[Window]\nLeft=2147483647\nTop=2147483647\n",
         QRect(w - 235, h - 80, 235, 80)},
        {"at the bottom right corner, visible",
         QByteArray("[Window]\nLeft=") + QByteArray::number(w - 235) +
             "\nTop=" + QByteArray::number(h - 80) + "\n",
         QRect(w - 235, h - 80, 235, 80)},
        {"the body below the buttons off the bottom, visible",
         QByteArray("[Window]\nLeft=10\nTop=") + QByteArray::number(h - 50) + "\n",
         QRect(10, h - 50, 235, 80)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(c.file);
        ui::TProgramState fresh;
        ui::StripModel fModel(services(), fresh);
        ui::StripWindow f(fModel, services());
        EXPECT_EQ(f.outerBounds(), c.bounds);
        f.close();
        const QByteArray saved = readSettings().value_or(QByteArray());
        EXPECT_TRUE(saved.contains(QStringLiteral("Left=%1\r\nTop=%2\r\nWidth=%3\r\n")
                                       .arg(c.bounds.left())
                                       .arg(c.bounds.top())
                                       .arg(c.bounds.width())
                                       .toLatin1()))
            << saved.toStdString();
    }
}

TEST_F(WindowSettings, UnreadableFileIsReportedAndTheWindowStillOpens) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Tocalet.ini")));  // cannot be read
    ErrorBoxProbe probe;
    probe.run([&] { create(); });
    EXPECT_EQ(probe.boxes, 1);
    EXPECT_EQ(probe.text, QStringLiteral("ファイル %1 は開けません.").arg(settingsPath()));
    // The steps after the failing open are skipped: the caption was never set from the count.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tocalet"));
    EXPECT_TRUE(form->isVisible());
}

TEST_F(WindowSettings, CloseWhoseSaveFailsReportsAndClosesAllTheSame) {
    const ui::TServices s = unsaveableServices();
    form.reset();
    model.reset();
    model = std::make_unique<ui::StripModel>(s, state);
    form = std::make_unique<ui::StripWindow>(*model, s);
    form->show();
    bool closed = false;
    form->onClosed = [&] { closed = true; };
    ErrorBoxProbe probe;
    probe.run([&] { form->close(); });
    EXPECT_EQ(probe.boxes, 1);
    EXPECT_TRUE(probe.text.startsWith(QStringLiteral("ファイル "))) << probe.text.toStdString();
    EXPECT_TRUE(probe.text.endsWith(QStringLiteral(" を作成できません.")))
        << probe.text.toStdString();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(closed);
}

TEST_F(WindowSettings, OptionsSectionsFirstThenTheWindowSectionAfterThem) {
    writeSettings("[Alarm0]\r\nMin=5\r\nSec=0\r\nChk=1\r\n\r\n[Config]\r\nSound=bell.wav\r\n\r\n");
    auto& f = create();
    f.close();
    EXPECT_EQ(readSettings(),
              QByteArray("[Alarm0]\r\nMin=5\r\nSec=0\r\nChk=1\r\n\r\n[Config]\r\nSound=bell.wav\r\n"
                         "\r\n[Window]\r\nLeft=100\r\nTop=116\r\nWidth=235\r\nHeight=80\r\n"
                         "StayOnTop=0\r\npumBsNone=0\r\n\r\n"));
}

}  // namespace

namespace {

TEST_F(WindowSettings, SessionEndSavesWithoutWaitingOnAnErrorBox) {
    auto& f = create();
    f.saveForSessionEnd();
    EXPECT_TRUE(readSettings().value_or(QByteArray()).startsWith("[Window]\r\nLeft=100\r\n"));

    const ui::TServices s = unsaveableServices();
    ui::TProgramState other;
    ui::StripModel unsaveableModel(s, other);
    ui::StripWindow unsaveable(unsaveableModel, s);
    ErrorBoxProbe probe;
    probe.run([&] { unsaveable.saveForSessionEnd(); });
    EXPECT_EQ(probe.boxes, 0);
}

// The session manager closes the windows after asking for the save; that close must let the
// session end: no box to wait on, no second try at a save.
TEST_F(WindowSettings, TheCloseAfterTheSessionEndSaveNeitherSavesNorShowsABox) {
    {
        SCOPED_TRACE("a save that fails");
        const ui::TServices s = unsaveableServices();
        ui::TProgramState other;
        ui::StripModel unsaveableModel(s, other);
        ui::StripWindow unsaveable(unsaveableModel, s);
        unsaveable.show();
        bool closed = false;
        unsaveable.onClosed = [&] { closed = true; };
        ErrorBoxProbe probe;
        probe.run([&] {
            unsaveable.saveForSessionEnd();
            unsaveable.close();
        });
        EXPECT_EQ(probe.boxes, 0);
        EXPECT_FALSE(unsaveable.isVisible());
        EXPECT_TRUE(closed);
    }
    {
        SCOPED_TRACE("a save that works");
        setConfigHome(dir.filePath(QStringLiteral("config")));
        auto& f = create();
        f.saveForSessionEnd();
        const auto saved = readSettings();
        ASSERT_TRUE(saved.has_value());
        f.move(310, 210);
        f.close();
        EXPECT_EQ(readSettings(), saved);
        EXPECT_FALSE(f.isVisible());
    }
}

}  // namespace
