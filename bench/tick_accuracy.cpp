// How punctual the real main window's ticks are, and when its counter shows each new second.
// usage: tick_accuracy [SECONDS [PORT TOKEN]]   (default 600 s; with a port, the network view is
// on, listening on 127.0.0.1:PORT with that token, as the program's own start turns it on)
// Runs the real StripWindow with the real boot clock and tick timer, presses Start, and wraps the
// timer so that each tick is timed against its due time: Start plus a whole number of 500 ms.
// A shown second is late by the time from its true boundary to the tick that first shows it.
#include <time.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/Clock.h"
#include "platform/TickTimer.h"
#include "ui/NetworkView.h"
#include "ui/StripModel.h"
#include "ui/StripWindow.h"

namespace {

constexpr std::int64_t kTickNs = 500'000'000;

std::int64_t bootNs() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The real timer, with the moment of each tick taken before the window's handler runs.
class TimedTickTimer : public platform::ITickTimer {
public:
    bool start() override {
        startNs = bootNs();
        ticks = 0;
        return inner_.start();
    }
    void stop() override { inner_.stop(); }
    bool isActive() const override { return inner_.isActive(); }
    void setHandler(std::function<void()> onTick) override {
        inner_.setHandler([this, onTick = std::move(onTick)] {
            const std::int64_t at = bootNs();
            ++ticks;
            onTick();
            if (afterTick) afterTick(at);
        });
    }

    std::int64_t startNs = 0;
    std::int64_t ticks = 0;
    std::function<void(std::int64_t tickNs)> afterTick;

private:
    platform::TickTimer inner_;
};

struct Summary {
    double p50 = 0, p99 = 0, max = 0;
};

Summary summarize(std::vector<double> v) {
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    auto rank = [&](double q) {
        const auto i = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
        return v[std::min(i, v.size() - 1)];
    };
    return {rank(0.50), rank(0.99), v.back()};
}

// "MM:SS" as seconds, or -1.
int shownSeconds(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2) return -1;
    return parts[0].toInt() * 60 + parts[1].toInt();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 600.0;

    QTemporaryDir dir;
    platform::BootClock clock;
    TimedTickTimer timer;
    ui::TProgramState state;
    ui::TServices services;
    services.clock = &clock;
    services.timer = &timer;
    services.exePath = dir.filePath(QStringLiteral("Tocalet")).toStdString();
    services.regionalTimeSeparator = [] { return std::string(":"); };
    ui::StripModel model(services, state);
    ui::StripWindow form(model, services);
    std::unique_ptr<ui::NetworkView> network;
    if (argc > 3) {
        QFile ini(dir.filePath(QStringLiteral("Tocalet.ini")));
        if (!ini.open(QIODevice::WriteOnly)) return 1;
        ini.write(QByteArray("[Network]\r\nEnabled=1\r\nAddress=127.0.0.1\r\nPort=") + argv[2] +
                  "\r\nToken=" + argv[3] + "\r\n");
        ini.close();
        network = std::make_unique<ui::NetworkView>(model);
        form.addNetworkView(*network);
        network->restore();
    }
    form.show();

    std::vector<double> lateness;              // ms after the due time
    std::vector<double> shownLag;              // ms after the second's true boundary
    std::map<std::int64_t, int> ticksShowing;  // unwrapped second -> ticks that showed it
    std::int64_t hourBase = 0;
    int last = -1;
    timer.afterTick = [&](std::int64_t at) {
        const std::int64_t due = timer.startNs + timer.ticks * kTickNs;
        lateness.push_back(static_cast<double>(at - due) / 1e6);
        const int s = shownSeconds(form.ui.laCounter->text());
        if (s < 0) return;
        if (last >= 0 && s < last) hourBase += 3600;
        const std::int64_t second = hourBase + s;
        // The first tick comes at 0.5 s and shows 00:00, which began at Start.
        if (s != last && second > 0) {
            shownLag.push_back(static_cast<double>(at - timer.startNs - second * 1'000'000'000) /
                               1e6);
        }
        ++ticksShowing[second];
        last = s;
    };

    QTimer::singleShot(300, &form, [&] { form.ui.ButtonStart->click(); });
    QTimer::singleShot(static_cast<int>(300 + seconds * 1000), &app, &QCoreApplication::quit);
    QApplication::exec();

    // The first second shows on one tick (at 0.5 s) and the last may be cut off by the end.
    int skipped = 0, once = 0, twice = 0, more = 0;
    if (!ticksShowing.empty()) {
        const std::int64_t first = ticksShowing.begin()->first;
        const std::int64_t final = ticksShowing.rbegin()->first;
        for (std::int64_t second = first + 1; second < final; ++second) {
            const auto it = ticksShowing.find(second);
            const int n = it == ticksShowing.end() ? 0 : it->second;
            if (n == 0) ++skipped;
            if (n == 1) ++once;
            if (n == 2) ++twice;
            if (n > 2) ++more;
        }
    }
    const Summary late = summarize(lateness);
    const Summary lag = summarize(shownLag);
    std::printf("ticks %zu\n", lateness.size());
    std::printf("lateness_ms p50 %.3f p99 %.3f max %.3f min %.3f\n", late.p50, late.p99, late.max,
                lateness.empty() ? 0.0 : *std::min_element(lateness.begin(), lateness.end()));
    std::printf("shown_lag_ms p50 %.3f p99 %.3f max %.3f\n", lag.p50, lag.p99, lag.max);
    std::printf("seconds skipped %d once %d twice %d more %d\n", skipped, once, twice, more);
    return 0;
}
