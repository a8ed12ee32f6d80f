// Viewers of the network view: N WebSocket clients on 127.0.0.1, each timing every state it is
// pushed from the state's sentAt to its arrival here. Both are read from the same machine's
// real-time clock, so the difference needs no clock alignment; sentAt is in whole milliseconds
// (taken down), which adds up to 1 ms to each delay.
// usage: viewers N PORT TOKEN SECONDS
// Prints: viewers N connected C messages M delay_ms p50 X p99 Y max Z dropped D
#include <time.h>

#include <QCoreApplication>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

double nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double rank(std::vector<double>& v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(q * double(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: viewers N PORT TOKEN SECONDS\n");
        return 2;
    }
    const int n = std::atoi(argv[1]);
    const QUrl url(QStringLiteral("ws://127.0.0.1:%1/api/v1/events?token=%2")
                       .arg(QString::fromLatin1(argv[2]), QString::fromLatin1(argv[3])));
    const int seconds = std::atoi(argv[4]);

    std::vector<std::unique_ptr<QWebSocket>> sockets;
    std::vector<double> delays;
    delays.reserve(std::size_t(n) * std::size_t(seconds + 1) * 2);
    int connected = 0;
    int dropped = 0;
    bool recording = false;
    for (int i = 0; i < n; ++i) {
        auto socket = std::make_unique<QWebSocket>();
        QWebSocket* s = socket.get();
        // The first state a viewer gets is the latest one, sent when it was made, not now.
        auto first = std::make_shared<bool>(true);
        QObject::connect(s, &QWebSocket::connected, &app, [&connected] { ++connected; });
        QObject::connect(s, &QWebSocket::disconnected, &app, [&dropped, &recording] {
            if (recording) ++dropped;
        });
        QObject::connect(s, &QWebSocket::textMessageReceived, &app,
                         [&delays, &recording, first](const QString& text) {
                             const double at = nowMs();
                             if (*first) {
                                 *first = false;
                                 return;
                             }
                             if (!recording) return;
                             static const QString key = QStringLiteral("\"sentAt\":");
                             const qsizetype k = text.indexOf(key);
                             if (k < 0) return;
                             qsizetype e = k + key.size();
                             while (e < text.size() && text[e].isDigit()) ++e;
                             const double sent =
                                 text.mid(k + key.size(), e - k - key.size()).toDouble();
                             delays.push_back(at - sent);
                         });
        s->open(url);
        sockets.push_back(std::move(socket));
    }
    // Recording begins once every viewer is connected, or after 10 s with those that are.
    QTimer poll;
    int waited = 0;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (connected < n && ++waited < 100) return;
        poll.stop();
        std::fprintf(stderr, "viewers: %d of %d connected\n", connected, n);
        recording = true;
        QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    });
    poll.start(100);
    QCoreApplication::exec();

    const std::size_t messages = delays.size();
    const double p50 = rank(delays, 0.50);
    const double p99 = rank(delays, 0.99);
    const double max = delays.empty() ? 0 : delays.back();
    std::printf(
        "viewers %d connected %d messages %zu delay_ms p50 %.3f p99 %.3f max %.3f dropped %d\n", n,
        connected, messages, p50, p99, max, dropped);
    return 0;
}
