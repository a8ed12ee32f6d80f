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

#include "support/Tools.h"

// The built program, copied into a folder of its own that every user may enter, started through
// a shell line that can put it under another user, a mount namespace or a preloaded library.
// The shell records the program's id and exit code in the folder; the window is found and
// driven from outside with xdotool, xprop and wmctrl, as the window manager sees it.
class FaultedProgram {
public:
    static QString builtProgram() {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/Tocalet");
    }

    FaultedProgram() {
        QFile::setPermissions(dir_.path(), QFile::permissions(dir_.path()) | QFile::ExeOther |
                                               QFile::ReadOther | QFile::ExeGroup |
                                               QFile::ReadGroup);
        QDir(dir_.path()).mkdir(QStringLiteral("app"));
        QDir bin(QCoreApplication::applicationDirPath());
        for (const QString& name : bin.entryList(
                 {QStringLiteral("*.wav"), QStringLiteral("*.hlp"), QStringLiteral("*.so")},
                 QDir::Files))
            QFile::copy(bin.filePath(name), folder() + "/" + name);
        QFile::copy(builtProgram(), exePath());
    }

    ~FaultedProgram() { stop(); }

    // The program's folder; the settings file lies beside the program in it.
    QString folder() const { return dir_.filePath(QStringLiteral("app")); }
    QString exePath() const { return folder() + QStringLiteral("/Tocalet"); }
    QString settingsPath() const { return folder() + QStringLiteral("/Tocalet.ini"); }
    // A place for the shell line's own files, outside the program's folder.
    QString scratch() const { return dir_.path(); }

    // Runs `sh -c line` (under the wrapper command, if any). The line starts the program with
    // `run_program COMMAND...` (defined here), which records the program's id, waits for it and
    // records its exit code; $PROGRAM names the copy and $SCRATCH the place for other files.
    bool start(const QString& line, const QStringList& extraEnv = {},
               const QStringList& wrapper = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("PROGRAM"), exePath());
        env.insert(QStringLiteral("SCRATCH"), scratch());
        for (const QString& kv : extraEnv) {
            const auto eq = kv.indexOf('=');
            env.insert(kv.left(eq), kv.mid(eq + 1));
        }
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
                       QFile f(scratch() + QStringLiteral("/pid"));
                       if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
                       bool ok = false;
                       const qint64 pid = f.readAll().trimmed().toLongLong(&ok);
                       return ok ? std::optional(pid) : std::nullopt;
                   },
                   5000)
                   .value_or(0);
        return pid_ > 0;
    }

    qint64 pid() const { return pid_; }
    bool running() const { return pid_ > 0 && QFile::exists(QStringLiteral("/proc/%1").arg(pid_)); }

    // The visible windows of the program, in the order xdotool gives them.
    QStringList windows() const {
        return run(QStringLiteral("xdotool"), {"search", "--all", "--onlyvisible", "--pid",
                                               QString::number(pid_), "--name", "."})
            .split('\n', Qt::SkipEmptyParts);
    }

    // The standard error box is a dialog; the main window is the one window that is not.
    std::optional<QString> errorBox() const {
        for (const QString& id : windows())
            if (isDialog(id)) return id;
        return std::nullopt;
    }
    std::optional<QString> mainWindow() const {
        for (const QString& id : windows())
            if (!isDialog(id)) return id;
        return std::nullopt;
    }

    static QString title(const QString& id) {
        const QString out = run(QStringLiteral("xprop"), {"-id", id, "_NET_WM_NAME"});
        static const QRegularExpression quoted(QStringLiteral("= \"(.*)\""));
        const auto m = quoted.match(out);
        return m.hasMatch() ? m.captured(1) : QString();
    }

    static void click(const QString& id, int x, int y) {
        run(QStringLiteral("xdotool"),
            {"mousemove", "--window", id, QString::number(x), QString::number(y), "click", "1"});
    }

    // Answers the error box as a user would: it is the active window, and Return presses OK.
    static void answer(const QString& box) {
        run(QStringLiteral("xdotool"), {"windowactivate", "--sync", box});
        run(QStringLiteral("xdotool"), {"key", "Return"});
    }

    static void closeByWindowManager(const QString& id) {
        run(QStringLiteral("wmctrl"), {"-i", "-c", id});
    }

    // The program's exit code once the shell line has finished, or nullopt.
    std::optional<int> waitForExit(int timeoutMs) {
        if (!shell_.waitForFinished(timeoutMs)) return std::nullopt;
        QFile f(scratch() + QStringLiteral("/rc"));
        if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
        return f.readAll().trimmed().toInt();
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

    static QString run(const QString& program, const QStringList& args, int timeoutMs = 10000) {
        return support::runTool(program, args, timeoutMs);
    }

    template <class F>
    static auto waitFor(F&& probe, int timeoutMs) -> decltype(probe()) {
        return support::waitFor(std::forward<F>(probe), timeoutMs, 25);
    }

private:
    bool isDialog(const QString& id) const {
        return run(QStringLiteral("xprop"), {"-id", id, "_NET_WM_WINDOW_TYPE"})
            .contains(QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG"));
    }

    QTemporaryDir dir_;
    QProcess shell_;
    qint64 pid_ = 0;
};

#define RELIABILITY_REQUIRE_DISPLAY()                                                     \
    do {                                                                                  \
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {                                     \
            if (qEnvironmentVariable("TOCALET_REQUIRE_X") == "1") FAIL() << "no display"; \
            GTEST_SKIP() << "needs an X server with a window manager (DISPLAY)";          \
        }                                                                                 \
    } while (0)
