#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include "support/RealProgram.h"

namespace support {

// Bells rung on the X server of $DISPLAY, as the bell watch program (reliability_bell_watch)
// sees them.
class BellWatch {
public:
    bool start(const QString& watcher) {
        watcher_.start(watcher, {});
        return watcher_.waitForStarted(3000) && watcher_.waitForReadyRead(3000) &&
               watcher_.readLine().trimmed() == "ready";
    }
    ~BellWatch() {
        watcher_.kill();
        watcher_.waitForFinished(1000);
    }
    int count() {
        log_ += watcher_.readAllStandardOutput();
        return static_cast<int>(log_.count("bell"));
    }

private:
    QProcess watcher_;
    QByteArray log_;
};

// The count that a main window's title shows, in seconds, or -1 when it shows none.
inline int titleSeconds(const QString& window) {
    static const QRegularExpression count(QStringLiteral("^(\\d\\d):(\\d\\d) - Tocalet$"));
    const auto m = count.match(RealProgram::title(window));
    return m.hasMatch() ? m.captured(1).toInt() * 60 + m.captured(2).toInt() : -1;
}

}  // namespace support
