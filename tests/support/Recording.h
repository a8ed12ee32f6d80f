#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/Tools.h"

namespace support {

// What a sound server's sink plays, recorded from its monitor with parecord into a WAVE file.
class SinkRecording {
public:
    SinkRecording(QString sink, QString file,
                  QProcessEnvironment env = QProcessEnvironment::systemEnvironment())
        : sink_(std::move(sink)), file_(std::move(file)), env_(std::move(env)) {}
    ~SinkRecording() { stop(); }
    SinkRecording(const SinkRecording&) = delete;
    SinkRecording& operator=(const SinkRecording&) = delete;

    // True once the server lists the recording stream: from then on nothing played is missed.
    bool start() {
        recorder_.setProcessEnvironment(env_);
        recorder_.start("parecord", {"--latency-msec=20", "--device=" + sink_ + ".monitor",
                                     "--file-format=wav", file_});
        if (!recorder_.waitForStarted(5000)) {
            ADD_FAILURE() << "parecord did not start";
            return false;
        }
        const QString stream =
            QStringLiteral("application.process.id = \"%1\"").arg(recorder_.processId());
        ChildOptions options;
        options.env = env_;
        const bool connected = waitFor(
            [&] {
                return runChild("pactl", {"list", "source-outputs"}, options)
                    .output.contains(stream.toUtf8());
            },
            5000, 10);
        EXPECT_TRUE(connected) << "parecord did not connect";
        return connected && recorder_.state() == QProcess::Running;
    }

    // Ends the recording and gives its file.
    QString stop() {
        if (recorder_.state() == QProcess::NotRunning) return file_;
        recorder_.terminate();
        EXPECT_TRUE(waitFor([&] { return recorder_.state() == QProcess::NotRunning; }, 5000, 10));
        EXPECT_EQ(recorder_.exitCode(), 0) << recorder_.readAllStandardError().data();
        return file_;
    }

private:
    QString sink_;
    QString file_;
    QProcessEnvironment env_;
    QProcess recorder_;
};

// One stretch of sound in a recording, in seconds from its start.
struct Burst {
    double start;
    double end;
    double length() const { return end - start; }
};

// The stretches of sound in a recording, split wherever it is quiet for more than quietGap
// seconds. A null sink records exact zeros between sounds; anything above 1 % of full scale in
// a 10 ms window counts as sound. Empty when sox cannot read the file.
inline std::vector<Burst> soundBursts(const QString& file, double quietGap = 0.2) {
    constexpr int kRate = 8000;
    constexpr int kWindow = kRate / 100;
    constexpr int kLoud = 328;
    const ChildRun sox = runChild("sox", {file, "-t", "raw", "-e", "signed-integer", "-b", "16",
                                          "-c", "1", "-r", QString::number(kRate), "-"});
    std::vector<Burst> bursts;
    if (sox.exitCode != 0) {
        ADD_FAILURE() << "sox could not read " << file.toStdString() << ": "
                      << sox.errors.toStdString();
        return bursts;
    }
    const auto samples = static_cast<std::size_t>(sox.output.size()) / 2;
    for (std::size_t from = 0; from < samples; from += kWindow) {
        int peak = 0;
        for (std::size_t i = from; i < std::min(samples, from + kWindow); ++i) {
            std::int16_t v;
            std::memcpy(&v, sox.output.constData() + 2 * i, sizeof v);
            peak = std::max(peak, std::abs(static_cast<int>(v)));
        }
        if (peak < kLoud) continue;
        const double start = static_cast<double>(from) / kRate;
        const double end = static_cast<double>(from + kWindow) / kRate;
        if (!bursts.empty() && start - bursts.back().end <= quietGap) {
            bursts.back().end = end;
        } else {
            bursts.push_back({start, end});
        }
    }
    return bursts;
}

inline std::string describe(const std::vector<Burst>& bursts) {
    std::string text;
    for (const Burst& b : bursts)
        text += QStringLiteral("[%1 s to %2 s] ")
                    .arg(b.start, 0, 'f', 2)
                    .arg(b.end, 0, 'f', 2)
                    .toStdString();
    return text.empty() ? "silence" : text;
}

}  // namespace support
