#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>

namespace support {

// The environment of this process with "NAME=VALUE" entries put over it.
inline QProcessEnvironment environmentWith(
    const QStringList& entries,
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment()) {
    for (const QString& kv : entries) {
        const auto eq = kv.indexOf('=');
        env.insert(kv.left(eq), kv.mid(eq + 1));
    }
    return env;
}

struct ChildOptions {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    int timeoutMs = 10000;
    bool mergeErrors = false;  // standard error into output, in the order written
};

struct ChildRun {
    bool started = false;
    bool ended = false;  // false when it was killed at the timeout
    int exitCode = -1;   // -1 unless it exited by itself
    QByteArray output;
    QByteArray errors;
};

// Runs a program to its end (killed after the timeout) and keeps what it printed. Every test
// that needs a helper process to finish runs it through here.
inline ChildRun runChild(const QString& program, const QStringList& args,
                         const ChildOptions& options = {}) {
    QProcess p;
    p.setProcessEnvironment(options.env);
    if (options.mergeErrors) p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    ChildRun run;
    run.started = p.waitForStarted(5000);
    if (!run.started) return run;
    run.ended = p.waitForFinished(options.timeoutMs);
    if (!run.ended) {
        p.kill();
        p.waitForFinished(5000);
    }
    if (run.ended && p.exitStatus() == QProcess::NormalExit) run.exitCode = p.exitCode();
    run.output = p.readAllStandardOutput();
    if (!options.mergeErrors) run.errors = p.readAllStandardError();
    return run;
}

// A command-line tool's standard output.
inline QString runTool(const QString& program, const QStringList& args, int timeoutMs = 10000) {
    ChildOptions options;
    options.timeoutMs = timeoutMs;
    return QString::fromUtf8(runChild(program, args, options).output);
}

// Asks the probe every stepMs, with the event loop running in between, until it gives a value
// that tests true or the timeout has passed; gives that value, or an empty one.
template <class F>
auto waitFor(F&& probe, int timeoutMs, int stepMs) -> decltype(probe()) {
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (auto v = probe()) return v;
        if (deadline.hasExpired()) return decltype(probe())();
        QTest::qWait(stepMs);
    }
}

}  // namespace support
