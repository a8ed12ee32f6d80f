#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "support/Tools.h"

namespace support {

// A server that a test process starts for itself (an X server, a window manager, a bus, a sound
// server). The kernel ends it when the test process goes, however that ends (a crash, CTest's
// timeout), so that none outlives its test. It is started without Qt, so that it can be stopped
// after the QApplication has gone, from a static's destructor.
class ServiceProcess {
public:
    ServiceProcess() = default;
    ~ServiceProcess() { stop(); }
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // Starts the program in env with its output in logFile. Descriptor 3 in it is a pipe whose
    // first line announcement() gives: how Xvfb tells its display, dbus-daemon its address.
    bool start(const QString& program, const QStringList& args, const QProcessEnvironment& env,
               const QString& logFile) {
        stop();
        const QString path = QStandardPaths::findExecutable(program);
        if (path.isEmpty()) return false;
        std::vector<std::string> argStrings{path.toStdString()};
        for (const QString& a : args) argStrings.push_back(a.toStdString());
        std::vector<std::string> envStrings;
        for (const QString& e : env.toStringList()) envStrings.push_back(e.toStdString());
        std::vector<char*> argv, envp;
        for (std::string& s : argStrings) argv.push_back(s.data());
        for (std::string& s : envStrings) envp.push_back(s.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);

        const int quiet = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int log = ::open(QFile::encodeName(logFile).constData(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        int announce[2] = {-1, -1};
        if (quiet < 0 || log < 0 || ::pipe2(announce, O_CLOEXEC) != 0) {
            for (int fd : {quiet, log, announce[0], announce[1]})
                if (fd >= 0) ::close(fd);
            return false;
        }
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Only async-signal-safe calls until exec: the test process has threads.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(127);
            ::dup2(quiet, 0);
            ::dup2(log, 1);
            ::dup2(log, 2);
            if (announce[1] == 3)
                ::fcntl(3, F_SETFD, 0);
            else
                ::dup2(announce[1], 3);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        for (int fd : {quiet, log, announce[1]}) ::close(fd);
        if (pid < 0) {
            ::close(announce[0]);
            return false;
        }
        pid_ = pid;
        announce_ = announce[0];
        return true;
    }

    // The first line written to descriptor 3, or nullopt when the program ends or the time
    // passes first.
    std::optional<QByteArray> announcement(int timeoutMs) {
        const QDeadlineTimer deadline(timeoutMs);
        QByteArray line;
        while (announce_ >= 0) {
            pollfd p{announce_, POLLIN, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(deadline.remainingTime()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return std::nullopt;
            char c;
            const ssize_t n = ::read(announce_, &c, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return std::nullopt;
            if (c == '\n') return line;
            line += c;
        }
        return std::nullopt;
    }

    pid_t pid() const { return pid_; }

    bool running() {
        if (pid_ <= 0) return false;
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == 0) return true;
        // Ended, or reaped by someone else (a test that is a subreaper reaps all it can).
        pid_ = -1;
        return false;
    }

    void stop(int signal = SIGTERM) {
        if (announce_ >= 0) ::close(announce_);
        announce_ = -1;
        if (!running()) return;
        ::kill(pid_, signal);
        for (int waited = 0; waited < 3000 && running(); waited += 10) ::usleep(10'000);
        if (running()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int announce_ = -1;
};

// Whether the window manager on the display answers a request that only its event loop
// handles: the frame it would give a window of ours (_NET_REQUEST_FRAME_EXTENTS). A window
// manager names its check window before it has finished starting, and events that reach it while
// it starts may wait unhandled in its queue until another event wakes it: openbox then leaves a
// window that was mapped in that time unmapped, and sleeps. Each request asked again is such an
// event, so the one that is answered finds the window manager handling its events.
inline bool windowManagerAnswers(const QString& display, int timeoutMs) {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(display.toLocal8Bit().constData(), &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int n = 0; n < screenNumber && screens.rem > 0; ++n) xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        xcb_atom_t a = XCB_ATOM_NONE;
        if (reply) a = reply->atom;
        std::free(reply);
        return a;
    };
    const xcb_atom_t request = atom("_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
    const xcb_window_t probe = xcb_generate_id(c);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screens.data->root_visual, XCB_CW_EVENT_MASK,
                      &events);
    const QDeadlineTimer deadline(timeoutMs);
    bool answered = false;
    while (!answered && !deadline.hasExpired() && !xcb_connection_has_error(c)) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = probe;
        message.type = request;
        xcb_send_event(c, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(c);
        // A window manager that runs answers within a few milliseconds; one that is still
        // starting is asked again after a while.
        const QDeadlineTimer askAgain(100);
        while (!answered && !askAgain.hasExpired()) {
            xcb_generic_event_t* e = xcb_poll_for_event(c);
            if (!e) {
                pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
                if (::poll(&p, 1, static_cast<int>(askAgain.remainingTime())) < 0 && errno != EINTR)
                    break;
                continue;
            }
            if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                reinterpret_cast<xcb_property_notify_event_t*>(e)->atom == extents)
                answered = true;
            std::free(e);
        }
    }
    xcb_destroy_window(c, probe);
    xcb_disconnect(c);
    return answered;
}

// An X server of the caller's own (Xvfb picks a free display number and tells it) with a window
// manager on it. Tests that each have one can run side by side: no window, bell or root-window
// property of one is seen by another.
class PrivateDisplay {
public:
    enum class Manager { Openbox, Metacity };

    PrivateDisplay() = default;
    ~PrivateDisplay() {
        wm_.stop();
        xvfb_.stop();
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // False, with failure() telling why and the logs, when either does not come up. Each size
    // is an X screen of its own; the window manager manages the first.
    bool start(Manager manager = Manager::Openbox, const QList<QSize>& screens = {{1280, 800}}) {
        screens_ = screens;
        if (!dir_.isValid()) return fail(QStringLiteral("no temporary folder"));
        // Servers started and stopped side by side race for display numbers: one may end at its
        // start, or tell a number on which a server that is just ending still answers, so
        // that the window manager cannot open it. Both are started again then.
        for (int attempt = 1;; ++attempt) {
            const QString why = tryStart(manager);
            if (why.isEmpty()) return true;
            if (attempt == 5) return fail(why);
            std::fprintf(stderr, "display, try %d: %s; trying again\n", attempt, qPrintable(why));
            wm_.stop();
            xvfb_.stop();
        }
    }

    QString name() const { return name_; }
    pid_t windowManagerPid() const { return wm_.pid(); }
    QString failure() const { return failure_; }

    // What the X server and the window manager have written so far, each after its name.
    QString logs() const {
        QString text;
        for (const QString& name : QDir(dir_.path()).entryList({"*.log"}, QDir::Files)) {
            QFile f(log(name));
            if (f.open(QIODevice::ReadOnly))
                text += QStringLiteral("\n%1:\n%2").arg(name, QString::fromLocal8Bit(f.readAll()));
        }
        return text;
    }

    // Takes the X server away, as a display that is gone is.
    void kill() { xvfb_.stop(); }

private:
    // Empty once both are up, or what did not come up.
    QString tryStart(Manager manager) {
        QStringList xvfbArgs{"-displayfd", "3", "-nolisten", "tcp"};
        for (qsizetype n = 0; n < screens_.size(); ++n)
            xvfbArgs
                << QStringLiteral("-screen") << QString::number(n)
                << QStringLiteral("%1x%2x24").arg(screens_[n].width()).arg(screens_[n].height());
        if (!xvfb_.start(QStringLiteral("Xvfb"), xvfbArgs, QProcessEnvironment::systemEnvironment(),
                         log("xvfb.log")))
            return QStringLiteral("Xvfb could not be started (is it installed?)");
        const std::optional<QByteArray> number = xvfb_.announcement(20000);
        if (!number || number->isEmpty()) return QStringLiteral("no X server came up");
        name_ = QStringLiteral(":") + QString::fromLatin1(*number);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), name_);
        QString program = QStringLiteral("openbox");
        QStringList args;
        if (manager == Manager::Metacity) {
            program = QStringLiteral("metacity");
            // No session manager to register with, no compositing on a virtual framebuffer, and
            // its settings from their defaults rather than from a settings daemon.
            args = {"--sm-disable", "--no-composite"};
            env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        }
        if (!wm_.start(program, args, env, log(program + ".log")))
            return program + QStringLiteral(" could not be started (is it installed?)");
        // It has begun to start once it names its check window on the root window, and has
        // finished once it answers from its event loop: a window mapped in between may never be
        // shown.
        const bool up = waitFor(
            [&] {
                return !wm_.running() ||
                       runTool(QStringLiteral("xprop"),
                               {"-display", name_, "-root", "_NET_SUPPORTING_WM_CHECK"})
                           .contains(QStringLiteral("window id #"));
            },
            20000, 20);
        if (!up || !wm_.running())
            return QStringLiteral("no window manager (%1) came up on %2").arg(program, name_);
        if (!windowManagerAnswers(name_, 20000))
            return QStringLiteral("the window manager (%1) on %2 does not answer")
                .arg(program, name_);
        return {};
    }

    QString log(const QString& name) const { return dir_.filePath(name); }

    bool fail(const QString& why) {
        failure_ = why + logs();
        wm_.stop();
        xvfb_.stop();
        return false;
    }

    QTemporaryDir dir_;
    ServiceProcess xvfb_;
    ServiceProcess wm_;
    QList<QSize> screens_;
    QString name_;
    QString failure_;
};

// A D-Bus session bus of the caller's own; the daemon tells its address on descriptor 3. It
// finds the services it starts through XDG_DATA_DIRS of env, and starts them in env.
class PrivateBus {
public:
    bool start(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
        if (!dir_.isValid()) return false;
        if (!daemon_.start(QStringLiteral("dbus-daemon"),
                           {"--session", "--nofork", "--nopidfile", "--print-address=3"}, env,
                           dir_.filePath("dbus.log")))
            return false;
        address_ = QString::fromUtf8(daemon_.announcement(20000).value_or(QByteArray()));
        return !address_.isEmpty();
    }
    QString address() const { return address_; }

private:
    QTemporaryDir dir_;
    ServiceProcess daemon_;
    QString address_;
};

// This test process's own desktop: an X server with openbox and a session bus, started at the
// first call and named by DISPLAY and DBUS_SESSION_BUS_ADDRESS from then on, for the tools and
// programs the process starts. CTest runs each test in a process of its own, so tests run side
// by side without seeing each other's windows or bus names (every copy of the program claims
// the same one). Null when the display did not come up; desktopFailure() tells why.
struct Desktop {
    PrivateBus bus;
    PrivateDisplay display;
    PrivateDisplay metacity;
    bool up = false;
    bool metacityTried = false;
    bool metacityUp = false;
    QString failure;
};

inline Desktop& desktopState() {
    static Desktop desktop;
    return desktop;
}

inline const Desktop* ownDesktop() {
    Desktop& d = desktopState();
    static const bool started = [&] {
        // Without a bus of its own the process must not reach the shared one either.
        QString address = QStringLiteral("unix:path=/nonexistent/tocalet-no-bus");
        if (d.bus.start())
            address = d.bus.address();
        else
            std::fprintf(stderr, "no private session bus came up (dbus-daemon)\n");
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toLocal8Bit());
        d.up = d.display.start();
        if (d.up)
            qputenv("DISPLAY", d.display.name().toLocal8Bit());
        else
            d.failure = d.display.failure();
        return d.up;
    }();
    return started ? &d : nullptr;
}

inline QString desktopFailure() { return desktopState().failure; }

// A second display of the process's own, whose window manager (metacity) draws title bars
// thicker than openbox's; empty when it did not come up.
inline QString ownMetacityDisplay() {
    Desktop& d = desktopState();
    if (!ownDesktop()) return {};
    if (!d.metacityTried) {
        d.metacityTried = true;
        d.metacityUp = d.metacity.start(PrivateDisplay::Manager::Metacity);
        if (!d.metacityUp) d.failure = d.metacity.failure();
    }
    return d.metacityUp ? d.metacity.name() : QString();
}

}  // namespace support
