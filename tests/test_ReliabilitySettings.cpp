// Settings-file faults made for real under the running program: another user without the
// rights, a full disk, a folder or a dangling link in the file's place. Each run checks that the
// error box comes when the settings cannot be read or saved, that the program keeps counting
// while it is open and ends normally once it is answered, and that what lay in the file's place
// is left exactly as it was. The error texts themselves are the library's, checked in
// test_SettingsFile under the same faults, and here for a full disk.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

#include <QDirIterator>
#include <QFileInfo>
#include <cstring>
#include <functional>

#include "support/RealProgram.h"

namespace {

// ButtonStart's middle, in client coordinates.
constexpr int kStartX = 76;
constexpr int kStartY = 12;

// A comment vanishes at the first save, so any save at all would change these bytes.
const QByteArray kOld =
    "; kept by hand\r\n[Window]\r\nLeft=300\r\nTop=200\r\nWidth=235\r\nHeight=80\r\n"
    "StayOnTop=0\r\npumBsNone=0\r\n\r\n[Notes]\r\na=b\r\n";

bool onPath(const QString& tool) {
    return !RealProgram::run(QStringLiteral("sh"), {"-c", "command -v " + tool}).isEmpty();
}

// Every name in the folder with its permissions and its bytes, link target or kind; the files
// copied with the program are only named.
QStringList snapshot(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QString entry = QDir(folder).relativeFilePath(path);
        if (info.isSymLink()) {
            entry += " -> " + info.symLinkTarget();
        } else if (info.isDir()) {
            entry += "/";
        } else if (!info.isFile()) {
            entry += " (special)";  // reading a FIFO would wait for a writer
        } else if (info.fileName() != QStringLiteral("Tocalet") &&
                   !QStringList{"wav", "hlp", "qch"}.contains(info.suffix())) {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            entry += " = " + QString::fromLatin1(f.readAll().toPercentEncoding());
        }
        out << entry + QStringLiteral(" %1").arg(info.permissions(), 0, 16);
    }
    out.sort();
    return out;
}

enum class Runner { Root, Nobody, FullDisk };

struct Fault {
    const char* name;
    Runner runner;
    std::function<void(const RealProgram&)> make;
    bool boxAtStart;  // the start-up read fails as well as the close-time save
};

void setMode(const QString& path, int mode) {
    ASSERT_EQ(::chmod(path.toLocal8Bit().constData(), static_cast<mode_t>(mode)), 0)
        << path.toStdString();
}

void writeOld(const QString& path) { support::writeFile(path, kOld); }

const Fault kFaults[] = {
    {"an unreadable file, as another user", Runner::Nobody,
     [](const RealProgram& p) {
         writeOld(p.settingsPath());
         setMode(p.settingsPath(), 0);
         setMode(p.folder(), 0777);
     },
     true},
    {"a read-only file, as another user", Runner::Nobody,
     [](const RealProgram& p) {
         writeOld(p.settingsPath());
         setMode(p.settingsPath(), 0444);
         setMode(p.folder(), 0777);
     },
     false},
    {"a read-only folder, as another user", Runner::Nobody,
     [](const RealProgram& p) {
         writeOld(p.settingsPath());
         setMode(p.settingsPath(), 0666);
         setMode(p.folder(), 0555);
     },
     false},
    {"a full disk", Runner::FullDisk, [](const RealProgram& p) { writeOld(p.settingsPath()); },
     false},
    {"a folder in the file's place", Runner::Root,
     [](const RealProgram& p) {
         ASSERT_TRUE(QDir().mkpath(p.settingsPath()));
         writeOld(p.settingsPath() + QStringLiteral("/inside.ini"));
     },
     true},
    {"a dangling symlink", Runner::Root,
     [](const RealProgram& p) {
         ASSERT_TRUE(QFile::link(QStringLiteral("gone/Tocalet.ini"), p.settingsPath()));
     },
     false},
    {"a FIFO in the file's place, which no one writes", Runner::Root,
     [](const RealProgram& p) {
         ASSERT_EQ(::mkfifo(QFile::encodeName(p.settingsPath()).constData(), 0600), 0);
     },
     true},
    {"a link to an endless device", Runner::Root,
     [](const RealProgram& p) {
         ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), p.settingsPath()));
     },
     true},
    {"a link to a file of another user, saved as root", Runner::Root,
     [](const RealProgram& p) {
         const QString target = p.folder() + QStringLiteral("/other.ini");
         writeOld(target);
         const passwd* nobody = ::getpwnam("nobody");
         ASSERT_NE(nobody, nullptr);
         ASSERT_EQ(::chown(QFile::encodeName(target).constData(), nobody->pw_uid, 0), 0);
         ASSERT_TRUE(QFile::link(QStringLiteral("other.ini"), p.settingsPath()));
     },
     false},
    {"a read-only file, as root", Runner::Root,
     [](const RealProgram& p) {
         writeOld(p.settingsPath());
         setMode(p.settingsPath(), 0444);
     },
     false},
};

// The shell line for each runner. A full disk is a small tmpfs mounted over the program's folder
// in a mount namespace of the program's own, filled up before the program starts; what the
// folder holds afterwards is copied out before the namespace goes.
bool startUnder(RealProgram& p, Runner runner) {
    switch (runner) {
        case Runner::Root:
            return p.launch(QStringLiteral("run_program \"$PROGRAM\""));
        case Runner::Nobody:
            return p.launch(QStringLiteral("run_program setpriv --reuid=nobody --regid=nogroup "
                                           "--clear-groups \"$PROGRAM\""),
                            {"HOME=" + p.scratch(), "XDG_CONFIG_HOME=" + p.scratch()});
        case Runner::FullDisk:
            return p.launch(
                QStringLiteral(
                    "set -e; app=$(dirname \"$PROGRAM\"); cp -a \"$app/.\" \"$SCRATCH/stage\"; "
                    "kb=$(du -sk \"$app\" | cut -f1); "
                    "mount -t tmpfs -o size=$((kb + 512))k tmpfs \"$app\"; "
                    "cp -a \"$SCRATCH/stage/.\" \"$app/\"; "
                    "cat /dev/zero >\"$app/filler\" 2>/dev/null || true; set +e; "
                    "run_program \"$PROGRAM\"; rm \"$app/filler\"; cp -a \"$app/.\" "
                    "\"$SCRATCH/after\""),
                {}, {"unshare", "-m", "--propagation", "private"});
    }
    return false;
}

class ReliabilitySettings : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "makes its faults as root (setpriv, mount)";
        for (const char* tool : {"setpriv", "unshare", "xdotool", "wmctrl", "xprop"})
            if (!onPath(tool)) FAIL() << tool << " is missing";
    }
};

TEST_F(ReliabilitySettings, FaultsShowTheBoxKeepTheOldFileAndTheProgramGoesOn) {
    REQUIRE_DISPLAY();
    const QRegularExpression counting(QStringLiteral("^\\d\\d:\\d\\d - Tocalet$"));
    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        RealProgram p;
        fault.make(p);
        if (fault.runner == Runner::FullDisk) {
            QDir(p.scratch()).mkdir(QStringLiteral("stage"));
            QDir(p.scratch()).mkdir(QStringLiteral("after"));
        }
        const QStringList before = snapshot(p.folder());
        ASSERT_TRUE(startUnder(p, fault.runner));

        // At start-up a failing read shows the box before the main window is shown.
        const auto first = RealProgram::waitFor(
            [&]() -> std::optional<QString> {
                if (auto box = p.errorBox()) return *box;
                return p.mainWindow();
            },
            15000);
        ASSERT_TRUE(first.has_value()) << "no window at all";
        if (fault.boxAtStart) {
            ASSERT_EQ(p.errorBox(), first) << "no error box at start-up";
            EXPECT_EQ(RealProgram::title(*first), QStringLiteral("Tocalet"));
            RealProgram::answer(*first);
        } else {
            EXPECT_FALSE(p.errorBox().has_value()) << "an error box at start-up";
        }
        ASSERT_TRUE(p.waitForMainWindow(10000));
        const QString main = p.window();
        RealProgram::click(main, kStartX, kStartY);
        // A failed start-up read leaves the title alone until the first tick shows the count.
        ASSERT_TRUE(RealProgram::waitFor(
            [&] { return counting.match(RealProgram::title(main)).hasMatch(); }, 3000));

        RealProgram::closeWindow(main);
        const auto box = RealProgram::waitFor([&] { return p.errorBox(); }, 10000);
        ASSERT_TRUE(box.has_value()) << "no error box at close";
        EXPECT_TRUE(counting.match(RealProgram::title(*box)).hasMatch())
            << "the box is titled with the count: " << RealProgram::title(*box).toStdString();
        // While the box waits, the count goes on in the main window.
        const QString shown = RealProgram::title(main);
        EXPECT_TRUE(RealProgram::waitFor([&] { return RealProgram::title(main) != shown; }, 3000))
            << "the count stood still behind the box at " << shown.toStdString();
        EXPECT_TRUE(p.running());
        RealProgram::answer(*box);

        const auto exit = p.waitForExit(15000);
        ASSERT_TRUE(exit.has_value()) << "the program did not end after the box";
        EXPECT_EQ(*exit, 0);
        const QString after =
            fault.runner == Runner::FullDisk ? p.scratch() + QStringLiteral("/after") : p.folder();
        EXPECT_EQ(snapshot(after), before);
    }
}

// The library's error for a write that a full disk stops, and the old file left whole: the
// file-size limit of test_SettingsFile is one cause, a tmpfs with no room left is the other.
TEST_F(ReliabilitySettings, AFullDiskIsTheWriteErrorAndKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString disk = dir.filePath(QStringLiteral("disk"));
    QDir().mkdir(disk);
    support::ChildOptions options;
    options.timeoutMs = 20000;
    options.mergeErrors = true;
    const support::ChildRun shell = support::runChild(
        QStringLiteral("unshare"),
        {"-m", "--propagation", "private", "sh", "-c",
         "mount -t tmpfs -o size=64k tmpfs \"$1\" || exit 9; printf '%s' \"$3\" "
         ">\"$1/timer.ini\"; cat /dev/zero >\"$1/filler\" 2>/dev/null; \"$2\" save "
         "\"$1/timer.ini\" 100; echo \" rc=$?\"; cat \"$1/timer.ini\"; echo; ls -A \"$1\"",
         "sh", disk, QStringLiteral(SETTINGS_SAVE_CHILD), QString::fromLatin1(kOld)},
        options);
    ASSERT_TRUE(shell.ended);
    ASSERT_NE(shell.exitCode, 9) << "tmpfs could not be mounted";
    const QString out = QString::fromUtf8(shell.output);
    EXPECT_EQ(out, QStringLiteral("ストリームへの書き込みエラー rc=1\n") +
                       QString::fromLatin1(kOld) + QStringLiteral("\nfiller\ntimer.ini\n"));
}

// A shutdown, a closed terminal or Ctrl+C while the start-up box waits for OK: the program ends
// at once, as at a log-off, and leaves the file's place as it was.
TEST_F(ReliabilitySettings, ASignalWhileTheStartUpBoxIsOpenEndsTheProgram) {
    REQUIRE_DISPLAY();
    const struct {
        const char* name;
        void (*make)(const RealProgram&);
    } places[] = {
        {"a FIFO",
         [](const RealProgram& p) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(p.settingsPath()).constData(), 0600), 0);
         }},
        {"a link to /dev/zero",
         [](const RealProgram& p) {
             ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), p.settingsPath()));
         }},
    };
    for (const auto& place : places) {
        for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
            SCOPED_TRACE(place.name);
            SCOPED_TRACE(::strsignal(signal));
            RealProgram p;
            place.make(p);
            const QStringList before = snapshot(p.folder());
            // A shell starts its background jobs with SIGINT ignored; a terminal's would not.
            ASSERT_TRUE(
                p.launch(QStringLiteral("run_program env --default-signal=INT \"$PROGRAM\"")));
            ASSERT_TRUE(RealProgram::waitFor([&] { return p.errorBox(); }, 15'000))
                << "no error box at start-up";
            ::kill(static_cast<pid_t>(p.pid()), signal);
            EXPECT_EQ(p.waitForExit(30'000), 0) << "the program waited for the box";
            EXPECT_EQ(snapshot(p.folder()), before);
        }
    }
}

}  // namespace
