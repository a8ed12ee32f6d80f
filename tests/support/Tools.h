#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

namespace support {

// Runs a command-line tool to its end (killed after the timeout) and gives its standard output.
inline QString runTool(const QString& program, const QStringList& args, int timeoutMs = 10000) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Asks the probe every stepMs, with the event loop running in between, until it gives a value
// that tests true or the timeout has passed; gives that value, or an empty one.
template <class F>
auto waitFor(F&& probe, int timeoutMs, int stepMs) -> decltype(probe()) {
    for (int waited = 0;; waited += stepMs) {
        if (auto v = probe()) return v;
        if (waited >= timeoutMs) return decltype(probe())();
        QTest::qWait(stepMs);
    }
}

}  // namespace support
