#pragma once

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include "support/PrivateDisplay.h"
#include "support/Tools.h"

namespace support {

// A PulseAudio of this test process's own on a null sink, as scripts/pulse.sh runs one, started
// at the first call. XDG_RUNTIME_DIR, PULSE_SERVER and PULSE_COOKIE name it from then on, for
// this process and the programs it starts, and TOCALET_PULSE_SINK names its sink. A sound test
// then records only what its own process or program plays, so sound tests run side by side.
// Empty when it did not come up; soundServerFailure() tells why.
struct SoundServerState {
    QTemporaryDir dir;
    ServiceProcess server;
    QString failure;
};

inline SoundServerState& soundServerState() {
    static SoundServerState state;
    return state;
}

inline QString ownSoundSink() {
    static const QString sink = [] {
        SoundServerState& s = soundServerState();
        const QString runtime = s.dir.filePath(QStringLiteral("runtime"));
        const QString home = s.dir.filePath(QStringLiteral("home"));
        if (!s.dir.isValid() || !QDir().mkpath(runtime) || !QDir().mkpath(home) ||
            !QFile::setPermissions(runtime,
                                   QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            s.failure = QStringLiteral("no folder for the sound server");
            return QString();
        }
        // It keeps its cookie under HOME; without DISPLAY and a session bus it starts no D-Bus
        // daemon that would outlive it.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        const QString log = s.dir.filePath(QStringLiteral("pulseaudio.log"));
        const QString name = QStringLiteral("tocalet_null");
        if (!s.server.start(QStringLiteral("pulseaudio"),
                            {"--daemonize=no", "--exit-idle-time=-1", "-n", "--log-target=stderr",
                             "--load=module-null-sink sink_name=" + name + " norewinds=1",
                             "--load=module-native-protocol-unix auth-anonymous=1"},
                            env, log)) {
            s.failure = QStringLiteral("pulseaudio could not be started (is it installed?)");
            return QString();
        }
        const QStringList client{
            "XDG_RUNTIME_DIR=" + runtime, "PULSE_SERVER=unix:" + runtime + "/pulse/native",
            // Clients create the cookie when it is missing; this keeps it out of the home.
            "PULSE_COOKIE=" + home + "/cookie"};
        ChildOptions options;
        options.env = environmentWith(client);
        options.timeoutMs = 5000;
        const bool up = waitFor(
            [&] {
                return !s.server.running() ||
                       runChild(QStringLiteral("pactl"), {"info"}, options).exitCode == 0;
            },
            20000, 50);
        if (!up || !s.server.running()) {
            QFile f(log);
            s.failure = QStringLiteral("no answer from pulseaudio; its log:\n") +
                        QString::fromLocal8Bit(f.open(QIODevice::ReadOnly) ? f.readAll() : "");
            s.server.stop();
            return QString();
        }
        for (const QString& kv : client) {
            const auto eq = kv.indexOf('=');
            qputenv(kv.left(eq).toLocal8Bit().constData(), kv.mid(eq + 1).toLocal8Bit());
        }
        qputenv("TOCALET_PULSE_SINK", name.toLocal8Bit());
        return name;
    }();
    return sink;
}

inline QString soundServerFailure() { return soundServerState().failure; }

}  // namespace support
