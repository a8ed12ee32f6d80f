#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <optional>
#include <utility>

#include "support/Tools.h"

// Runs a copy of the built program in a temporary folder on the X server of $DISPLAY, so that
// its settings file and anything beside it belong to the test. Drives it with xdotool and reads
// it with xprop, from outside, as the window manager sees it.
class RealProgram {
public:
    // Skips the test without a display, unless the test command demands one.
    static bool displayAvailable() { return !qEnvironmentVariableIsEmpty("DISPLAY"); }
    static bool displayRequired() { return qEnvironmentVariable("TOCALET_REQUIRE_X") == "1"; }

    static QString builtProgram() {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/Tocalet");
    }

    RealProgram() {
        const QString copy = folder();
        // Everything the program finds beside itself comes along (sounds, help, sound module).
        QDir bin(QCoreApplication::applicationDirPath());
        const QStringList companions =
            bin.entryList({QStringLiteral("*.wav"), QStringLiteral("*.hlp"),
                           QStringLiteral("*.qch"), QStringLiteral("*.so")},
                          QDir::Files);
        for (const QString& name : companions) QFile::copy(bin.filePath(name), copy + "/" + name);
        QFile::copy(builtProgram(), exePath());
        QFile::setPermissions(exePath(), QFile::permissions(builtProgram()));
    }

    ~RealProgram() { stop(); }

    QString folder() const { return dir_.path(); }
    QString exePath() const { return dir_.filePath(QStringLiteral("Tocalet")); }
    QString settingsPath() const { return dir_.filePath(QStringLiteral("Tocalet.ini")); }

    bool start(const QStringList& extraEnv = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        for (const QString& kv : extraEnv) {
            const auto eq = kv.indexOf('=');
            env.insert(kv.left(eq), kv.mid(eq + 1));
        }
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(exePath(), {});
        if (!process_.waitForStarted(5000)) return false;
        const auto id = waitFor([&] { return findWindow(QStringLiteral(" - Tocalet$")); }, 10000);
        if (!id) {
            ADD_FAILURE() << "no window; running: " << (process_.state() == QProcess::Running)
                          << " exit " << process_.exitCode() << "/" << process_.exitStatus()
                          << " windows of the process: "
                          << run(QStringLiteral("xdotool"),
                                 {"search", "--pid", QString::number(pid()), "--name", "."})
                                 .toStdString();
            return false;
        }
        window_ = *id;
        // Frame margins arrive shortly after mapping.
        QTest::qWait(150);
        return true;
    }

    // Asks the window manager to close the window, as its close box does; true when the
    // program ended.
    bool closeByWindowManager(int timeoutMs = 5000) {
        run(QStringLiteral("wmctrl"), {"-i", "-c", window_});
        return process_.waitForFinished(timeoutMs);
    }

    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished(1000);
    }

    QProcess& process() { return process_; }
    const QString& window() const { return window_; }
    qint64 pid() const { return process_.processId(); }

    // A visible window of the program whose title matches the pattern.
    std::optional<QString> findWindow(const QString& titlePattern) const {
        const QString ids =
            run(QStringLiteral("xdotool"), {"search", "--all", "--onlyvisible", "--pid",
                                            QString::number(pid()), "--name", titlePattern});
        const QStringList list = ids.split('\n', Qt::SkipEmptyParts);
        if (list.isEmpty()) return std::nullopt;
        return list.first();
    }

    QString title(const QString& id) const {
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

    // The main window's outer rectangle as the window manager has it: the client plus the
    // frame extents.
    QRect outer() const {
        const QRegularExpression four(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"));
        const auto m = four.match(property(QStringLiteral("_NET_FRAME_EXTENTS")));
        const int l = m.captured(1).toInt(), r = m.captured(2).toInt(), t = m.captured(3).toInt(),
                  b = m.captured(4).toInt();
        return clientRect(window_).marginsAdded(QMargins(l, t, r, b));
    }

    // Qt's popup menu: an override-redirect window of the program's class, which xdotool's
    // own visibility filter misses, so its map state is asked for.
    std::optional<QString> popupMenu() const {
        const QString ids = run(QStringLiteral("xdotool"), {"search", "--classname", "Tocalet"});
        for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) {
            if (id == window_) continue;
            const QString info = run(QStringLiteral("xwininfo"), {"-id", id});
            if (info.contains(QStringLiteral("IsViewable")) &&
                info.contains(QStringLiteral("Override Redirect State: yes")))
                return id;
        }
        return std::nullopt;
    }

    // Client-relative click, as a user would.
    void click(int x, int y, int button = 1) const {
        run(QStringLiteral("xdotool"), {"mousemove", "--window", window_, QString::number(x),
                                        QString::number(y), "click", QString::number(button)});
    }

    static QString run(const QString& program, const QStringList& args, int timeoutMs = 10000) {
        return support::runTool(program, args, timeoutMs);
    }

    template <class F>
    static auto waitFor(F&& probe, int timeoutMs) -> decltype(probe()) {
        return support::waitFor(std::forward<F>(probe), timeoutMs, 50);
    }

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString window_;
};

#define REQUIRE_DISPLAY()                                                        \
    do {                                                                         \
        if (!RealProgram::displayAvailable()) {                                  \
            if (RealProgram::displayRequired()) FAIL() << "no X display";        \
            GTEST_SKIP() << "needs an X server with a window manager (DISPLAY)"; \
        }                                                                        \
    } while (0)
