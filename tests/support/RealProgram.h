#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <utility>

#include "support/PrivateDisplay.h"
#include "support/SettingsFiles.h"
#include "support/Tools.h"

// A copy of the built program, in a folder of its own that every user may enter, on the X
// server of $DISPLAY (the test process's own, see support::ownDesktop): its settings file and
// anything beside it belong to the test. It is started through a shell line, which can put it under
// another user, a mount namespace or a preloaded library, and which records the program's id and
// exit code. The windows are found and driven from outside with xdotool, xprop and wmctrl, as the
// window manager sees them.
class RealProgram {
public:
    // Starts the test process's own display and session bus at the first call. Skips the test
    // when they do not come up, unless the test command demands them.
    static bool displayAvailable() { return support::ownDesktop() != nullptr; }
    static bool displayRequired() { return qEnvironmentVariable("TOCALET_REQUIRE_X") == "1"; }

    static QString builtProgram() {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/Tocalet");
    }

    RealProgram() {
        QFile::setPermissions(dir_.path(), QFile::permissions(dir_.path()) | QFile::ExeOther |
                                               QFile::ReadOther | QFile::ExeGroup |
                                               QFile::ReadGroup);
        QDir(dir_.path()).mkdir(QStringLiteral("app"));
        // Everything the program finds beside itself comes along (sounds, help, sound module).
        QDir bin(QCoreApplication::applicationDirPath());
        for (const QString& name : bin.entryList({QStringLiteral("*.wav"), QStringLiteral("*.hlp"),
                                                  QStringLiteral("*.qch"), QStringLiteral("*.so")},
                                                 QDir::Files))
            QFile::copy(bin.filePath(name), folder() + "/" + name);
        QFile::copy(builtProgram(), exePath());
    }

    ~RealProgram() { stop(); }

    // The program's folder; the settings file lies beside the program in it.
    QString folder() const { return dir_.filePath(QStringLiteral("app")); }
    QString exePath() const { return folder() + QStringLiteral("/Tocalet"); }
    QString settingsPath() const { return folder() + QStringLiteral("/Tocalet.ini"); }
    // A place for the shell line's own files, outside the program's folder.
    QString scratch() const { return dir_.path(); }

    void writeSettings(const QByteArray& bytes) const { support::writeFile(settingsPath(), bytes); }
    std::optional<QByteArray> readSettings() const { return support::readFile(settingsPath()); }

    // Starts the program as it is and waits for its main window and that window's frame.
    bool start(const QStringList& extraEnv = {}) {
        return launch(QStringLiteral("run_program \"$PROGRAM\""), extraEnv) && waitForMainWindow();
    }

    // Runs `sh -c line` (under the wrapper command, if any) and gives once the program has
    // started. The line starts the program with `run_program COMMAND...` (defined here), which
    // records the program's id, waits for it and records its exit code; $PROGRAM names the copy
    // and $SCRATCH the place for other files.
    bool launch(const QString& line, const QStringList& extraEnv = {},
                const QStringList& wrapper = {}) {
        stop();
        QFile::remove(pidFile());
        QFile::remove(rcFile());
        window_.clear();
        QProcessEnvironment env =
            support::environmentWith({QStringLiteral("QT_QPA_PLATFORM=xcb"), "PROGRAM=" + exePath(),
                                      "SCRATCH=" + scratch()});
        env = support::environmentWith(extraEnv, env);
        const QString script = QStringLiteral(
                                   "run_program() { \"$@\" & echo $! >\"$SCRATCH/pid\"; wait $!; "
                                   "echo $? >\"$SCRATCH/rc\"; }\n") +
                               line;
        QStringList args = wrapper;
        args << QStringLiteral("sh") << QStringLiteral("-c") << script;
        shell_.setProcessEnvironment(env);
        shell_.setProcessChannelMode(QProcess::ForwardedChannels);
        shell_.start(args.takeFirst(), args);
        if (!shell_.waitForStarted(5000)) return false;
        pid_ = waitFor(
                   [&]() -> std::optional<qint64> {
                       const auto text = support::readFile(pidFile());
                       bool ok = false;
                       const qint64 pid = text ? text->trimmed().toLongLong(&ok) : 0;
                       return ok ? std::optional(pid) : std::nullopt;
                   },
                   5000)
                   .value_or(0);
        return pid_ > 0;
    }

    // Waits for the main window and its frame, and keeps it as window(). The limit is far above
    // any start seen, so that only a program that never shows its window fails here.
    bool waitForMainWindow(int timeoutMs = 60000) {
        const auto id = waitFor([&] { return mainWindow(); }, timeoutMs);
        if (!id) {
            ADD_FAILURE() << "no main window; running: " << running() << "\n"
                          << whyNoWindow().toStdString();
            return false;
        }
        window_ = *id;
        return waitForFrame(window_);
    }

    // The window manager has framed the window once it tells the frame's extents. Clicks at
    // client coordinates and outer sizes mean nothing before that.
    static bool waitForFrame(const QString& id, int timeoutMs = 5000) {
        const bool framed = waitFor([&] { return frameExtents(id).has_value(); }, timeoutMs);
        if (!framed) ADD_FAILURE() << "window " << id.toStdString() << " got no frame";
        return framed;
    }

    // Left, top, right and bottom as the window manager has set them on the window.
    static std::optional<QMargins> frameExtents(const QString& id) {
        static const QRegularExpression four(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"));
        const auto m = four.match(run(QStringLiteral("xprop"), {"-id", id, "_NET_FRAME_EXTENTS"}));
        if (!m.hasMatch()) return std::nullopt;
        return QMargins(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(2).toInt(),
                        m.captured(4).toInt());
    }

    qint64 pid() const { return pid_; }
    bool running() const { return pid_ > 0 && QFile::exists(QStringLiteral("/proc/%1").arg(pid_)); }

    // The program's exit code once the shell line has finished, or nullopt.
    std::optional<int> waitForExit(int timeoutMs) {
        if (!shell_.waitForFinished(timeoutMs)) return std::nullopt;
        const auto text = support::readFile(rcFile());
        if (!text) return std::nullopt;
        return text->trimmed().toInt();
    }

    // Asks the window manager to close the main window, as its close box does; true when the
    // program then ended.
    bool closeByWindowManager(int timeoutMs = 5000) {
        closeWindow(window_);
        return waitForExit(timeoutMs).has_value();
    }

    void stop() {
        if (shell_.state() == QProcess::NotRunning) return;
        if (running()) ::kill(static_cast<pid_t>(pid_), SIGTERM);
        if (!shell_.waitForFinished(3000)) {
            if (running()) ::kill(static_cast<pid_t>(pid_), SIGKILL);
            shell_.kill();
            shell_.waitForFinished(1000);
        }
    }

    // The main window, as waitForMainWindow found it.
    const QString& window() const { return window_; }

    // The visible windows of the program, in the order xdotool gives them.
    QStringList windows() const {
        return run(QStringLiteral("xdotool"), {"search", "--all", "--onlyvisible", "--pid",
                                               QString::number(pid_), "--name", "."})
            .split('\n', Qt::SkipEmptyParts);
    }

    // A visible window of the program whose title matches the pattern.
    std::optional<QString> findWindow(const QString& titlePattern) const {
        const QStringList list =
            run(QStringLiteral("xdotool"), {"search", "--all", "--onlyvisible", "--pid",
                                            QString::number(pid_), "--name", titlePattern})
                .split('\n', Qt::SkipEmptyParts);
        if (list.isEmpty()) return std::nullopt;
        return list.first();
    }

    // A visible window of the program other than those already known.
    std::optional<QString> newWindow(const QStringList& known) const {
        for (const QString& id : windows())
            if (!known.contains(id)) return id;
        return std::nullopt;
    }

    // The standard error box is a dialog; the main window is the one window that is not.
    std::optional<QString> errorBox() const {
        for (const QString& id : windows())
            if (isDialog(id)) return id;
        return std::nullopt;
    }
    std::optional<QString> mainWindow() const {
        for (const QString& id : windows())
            if (!isDialog(id) && !isAudience(id)) return id;
        return std::nullopt;
    }
    // The audience display, a second normal window.
    std::optional<QString> audienceWindow() const {
        for (const QString& id : windows())
            if (isAudience(id)) return id;
        return std::nullopt;
    }

    static QString title(const QString& id) {
        const QString out = run(QStringLiteral("xprop"), {"-id", id, "_NET_WM_NAME"});
        static const QRegularExpression quoted(QStringLiteral("= \"(.*)\""));
        const auto m = quoted.match(out);
        return m.hasMatch() ? m.captured(1) : QString();
    }
    QString title() const { return title(window_); }

    QString property(const QString& name) const {
        return run(QStringLiteral("xprop"), {"-id", window_, name});
    }

    // The client rectangle of a window on the screen, as xwininfo reports it.
    static QRect clientRect(const QString& id) {
        const QString info = run(QStringLiteral("xwininfo"), {"-id", id});
        auto field = [&](const char* name) {
            const QRegularExpression re(QString::fromLatin1(name) +
                                        QStringLiteral(":\\s+(-?\\d+)"));
            return re.match(info).captured(1).toInt();
        };
        return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                field("Height")};
    }

    // A window's outer rectangle as the window manager has it: the client plus the frame.
    static QRect outer(const QString& id) {
        return clientRect(id).marginsAdded(frameExtents(id).value_or(QMargins()));
    }
    QRect outer() const { return outer(window_); }

    // The program's viewable popup menus: override-redirect windows of its class, which
    // xdotool's own visibility filter misses, so their map state is asked for.
    QStringList popupMenus() const {
        QStringList popups;
        const QString ids = run(QStringLiteral("xdotool"), {"search", "--classname", "Tocalet"});
        for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) {
            if (id == window_) continue;
            const QString info = run(QStringLiteral("xwininfo"), {"-id", id});
            if (info.contains(QStringLiteral("IsViewable")) &&
                info.contains(QStringLiteral("Override Redirect State: yes")))
                popups << id;
        }
        return popups;
    }
    std::optional<QString> popupMenu() const {
        const QStringList popups = popupMenus();
        if (popups.isEmpty()) return std::nullopt;
        return popups.first();
    }

    // Client-relative click, as a user would.
    static void click(const QString& id, int x, int y, int button = 1) {
        run(QStringLiteral("xdotool"), {"mousemove", "--window", id, QString::number(x),
                                        QString::number(y), "click", QString::number(button)});
    }
    void click(int x, int y, int button = 1) const { click(window_, x, y, button); }

    // Keys to the window, made active first, as a user would type them.
    static void pressKeys(const QString& id, const QStringList& keys) {
        run(QStringLiteral("xdotool"), {"windowactivate", "--sync", id});
        run(QStringLiteral("xdotool"), QStringList{"key", "--delay", "60"} + keys);
    }

    // Answers the error box as a user would: it is the active window, and Return presses OK.
    static void answer(const QString& box) { pressKeys(box, {QStringLiteral("Return")}); }

    // Asks the window manager to close a window, as its close box does.
    static void closeWindow(const QString& id) { run(QStringLiteral("wmctrl"), {"-i", "-c", id}); }

    static QString run(const QString& program, const QStringList& args, int timeoutMs = 10000) {
        return support::runTool(program, args, timeoutMs);
    }

    template <class F>
    static auto waitFor(F&& probe, int timeoutMs) -> decltype(probe()) {
        return support::waitFor(std::forward<F>(probe), timeoutMs, 25);
    }

private:
    // What a start that shows no window leaves to look at: each window of the process as the X
    // server and the window manager have it, whether the window manager is alive and where it
    // and the program wait.
    QString whyNoWindow() const {
        QString out;
        const QString pid = QString::number(pid_);
        const QStringList ids = run(QStringLiteral("xdotool"), {"search", "--pid", pid})
                                    .split('\n', Qt::SkipEmptyParts);
        out += QStringLiteral("windows of the process: %1\n").arg(ids.join(' '));
        for (const QString& id : ids) {
            static const QRegularExpression state(
                QStringLiteral("(Map State|Override Redirect State): \\S+"));
            const QString info = run(QStringLiteral("xwininfo"), {"-id", id});
            QStringList seen;
            for (auto m = state.globalMatch(info); m.hasNext();) seen << m.next().captured(0);
            const QString tree = run(QStringLiteral("xwininfo"), {"-children", "-id", id});
            static const QRegularExpression parent(QStringLiteral("Parent window id: (\\S+)"));
            seen << QStringLiteral("parent ") + parent.match(tree).captured(1);
            out += QStringLiteral("%1: %2\n%3")
                       .arg(id, seen.join(QStringLiteral(", ")),
                            run(QStringLiteral("xprop"),
                                {"-id", id, "WM_NAME", "WM_STATE", "_NET_WM_STATE",
                                 "_NET_WM_WINDOW_TYPE", "WM_HINTS", "WM_TRANSIENT_FOR"}));
        }
        out += QStringLiteral("root: ") +
               run(QStringLiteral("xprop"),
                   {"-root", "_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST", "_NET_ACTIVE_WINDOW"});
        out += run(QStringLiteral("xwininfo"), {"-root", "-tree"});
        const support::Desktop& desktop = support::desktopState();
        for (const support::PrivateDisplay* d : {&desktop.display, &desktop.metacity})
            if (d->windowManagerPid() > 0)
                out += QStringLiteral("window manager on %1: %2%3\n")
                           .arg(d->name(), processState(d->windowManagerPid()), d->logs());
        out += QStringLiteral("program: ") + processState(pid_);
        // Where each of its threads waits; gdb attaches to a process that is still there, and is
        // given up on well within the test's own limit, so that the rest of this still shows.
        if (running())
            out += run(QStringLiteral("gdb"),
                       {"-p", pid, "-batch", "-nx", "-ex", "thread apply all bt 30"}, 20000);
        return out;
    }

    // A process's state and where each of its threads waits in the kernel.
    static QString processState(qint64 pid) {
        const QString proc = QStringLiteral("/proc/%1").arg(pid);
        if (!QFile::exists(proc)) return QStringLiteral("%1 is gone\n").arg(pid);
        QString out = QStringLiteral("%1\n").arg(pid);
        const QStringList tasks =
            QDir(proc + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& task : tasks) {
            const QString dir = proc + QStringLiteral("/task/") + task;
            auto text = [&](const char* name) {
                return QString::fromUtf8(support::readFile(dir + "/" + name).value_or(QByteArray()))
                    .trimmed();
            };
            // The state is the field after the name in parentheses, which may hold spaces.
            const QString stat = text("stat");
            out +=
                QStringLiteral("  %1 %2 %3 in %4\n")
                    .arg(task, text("comm"), stat.mid(stat.lastIndexOf(')') + 2, 1), text("wchan"));
        }
        return out;
    }

    static bool isDialog(const QString& id) {
        return run(QStringLiteral("xprop"), {"-id", id, "_NET_WM_WINDOW_TYPE"})
            .contains(QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG"));
    }
    static bool isAudience(const QString& id) {
        return title(id) == QStringLiteral("大きな表示 - Tocalet");
    }
    QString pidFile() const { return scratch() + QStringLiteral("/pid"); }
    QString rcFile() const { return scratch() + QStringLiteral("/rc"); }

    QTemporaryDir dir_;
    QProcess shell_;
    qint64 pid_ = 0;
    QString window_;
};

// The program and the tools run on the X server of this process's DISPLAY: for a scope, point it
// at another one, such as the process's second display, with metacity.
class ScopedDisplay {
public:
    explicit ScopedDisplay(const QString& display) : before_(qgetenv("DISPLAY")) {
        qputenv("DISPLAY", display.toLocal8Bit());
    }
    ~ScopedDisplay() { qputenv("DISPLAY", before_); }
    ScopedDisplay(const ScopedDisplay&) = delete;
    ScopedDisplay& operator=(const ScopedDisplay&) = delete;

    // The display whose window manager (metacity) draws title bars thicker than openbox's.
    static QString metacity() { return support::ownMetacityDisplay(); }

private:
    QByteArray before_;
};

#define REQUIRE_METACITY_DISPLAY()                                   \
    do {                                                             \
        if (ScopedDisplay::metacity().isEmpty()) {                   \
            if (RealProgram::displayRequired())                      \
                FAIL() << "no X server with metacity: "              \
                       << support::desktopFailure().toStdString();   \
            GTEST_SKIP() << "needs Xvfb and metacity: "              \
                         << support::desktopFailure().toStdString(); \
        }                                                            \
    } while (0)

#define REQUIRE_DISPLAY()                                                                          \
    do {                                                                                           \
        if (!RealProgram::displayAvailable()) {                                                    \
            if (RealProgram::displayRequired())                                                    \
                FAIL() << "no X display: " << support::desktopFailure().toStdString();             \
            GTEST_SKIP() << "needs Xvfb and openbox: " << support::desktopFailure().toStdString(); \
        }                                                                                          \
    } while (0)
