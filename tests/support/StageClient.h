#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QWebSocket>
#include <memory>
#include <utility>

#include "support/Tools.h"

// A client of the network view on the loopback addresses, as a browser or a show-control tool
// is: raw HTTP requests over a socket, so that a test can send what no well-behaved library
// would (another Host, a path with .., a request in pieces), and a WebSocket viewer. Every wait
// runs the event loop, so the server's commands, answered on this thread in an in-process
// test, get their answer.
namespace stage {

// A port no one listens on now, on any address. It is taken below the system's range of
// ports for outgoing connections, where the many clients of tests running beside this one
// take theirs, and at random, so that two tests seldom pick the same one.
inline quint16 freePort() {
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto port = quint16(20000 + QRandomGenerator::global()->bounded(12000));
        QTcpServer probe;
        if (probe.listen(QHostAddress::Any, port)) return port;
    }
    return 0;
}

struct Reply {
    int status = 0;  // 0: no answer came
    QByteArray head;
    QByteArray body;
    bool closed = false;  // the server closed the connection after it
    QByteArray header(const QByteArray& name) const {
        for (const QByteArray& line : head.split('\n')) {
            const int colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// Sends the bytes and reads one answer, within timeoutMs; the answer to a HEAD has no body.
inline Reply sendRaw(const QHostAddress& address, quint16 port, const QByteArray& bytes,
                     int timeoutMs = 15000) {
    const bool head = bytes.startsWith("HEAD ");
    QTcpSocket socket;
    socket.connectToHost(address, port);
    // A refused connection ends the wait at once.
    support::waitFor(
        [&] {
            return socket.state() == QAbstractSocket::ConnectedState ||
                   socket.state() == QAbstractSocket::UnconnectedState;
        },
        timeoutMs, 10);
    if (socket.state() != QAbstractSocket::ConnectedState) return {};
    socket.write(bytes);
    QByteArray got;
    Reply reply;
    const auto complete = [&] {
        got += socket.readAll();
        const int end = got.indexOf("\r\n\r\n");
        if (end < 0) return socket.state() == QAbstractSocket::UnconnectedState;
        reply.head = got.left(end);
        const QList<QByteArray> first = reply.head.left(reply.head.indexOf('\r')).split(' ');
        reply.status = first.value(1).toInt();
        const qsizetype length = head ? 0 : reply.header("Content-Length").toLongLong();
        reply.body = got.mid(end + 4);
        if (reply.body.size() >= length) {
            reply.body.truncate(length);
            return true;
        }
        return socket.state() == QAbstractSocket::UnconnectedState;
    };
    if (!support::waitFor(complete, timeoutMs, 10)) return {};
    reply.closed = reply.header("Connection").toLower() == "close";
    return reply;
}

inline QByteArray hostOf(const QHostAddress& address, quint16 port) {
    const QByteArray a = address.toString().toLatin1();
    return (address.protocol() == QAbstractSocket::IPv6Protocol ? "[" + a + "]" : a) + ':' +
           QByteArray::number(port);
}

// A request with this machine's own Host unless headers give another.
inline Reply request(quint16 port, const QByteArray& method, const QByteArray& target,
                     QList<std::pair<QByteArray, QByteArray>> headers = {},
                     const QByteArray& body = {},
                     const QHostAddress& address = QHostAddress(QHostAddress::LocalHost)) {
    bool hostGiven = false;
    for (const auto& h : headers) hostGiven = hostGiven || h.first.toLower() == "host";
    if (!hostGiven) headers.prepend({"Host", hostOf(address, port)});
    QByteArray bytes = method + ' ' + target + " HTTP/1.1\r\n";
    for (const auto& [name, value] : headers) bytes += name + ": " + value + "\r\n";
    if (!body.isEmpty() || method == "POST")
        bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    bytes += "\r\n" + body;
    return sendRaw(address, port, bytes);
}

inline QList<std::pair<QByteArray, QByteArray>> bearer(const QString& token) {
    return {{"Authorization", "Bearer " + token.toUtf8()}};
}

// A WebSocket viewer of the events, which keeps every text it is sent.
class Viewer {
public:
    explicit Viewer(const QString& origin = {}) : socket_(std::make_unique<QWebSocket>(origin)) {
        QObject::connect(socket_.get(), &QWebSocket::textMessageReceived, socket_.get(),
                         [this](const QString& text) { texts << text; });
        QObject::connect(socket_.get(), &QWebSocket::disconnected, socket_.get(),
                         [this] { closed = true; });
    }
    // Opens the connection; true once the handshake is through.
    bool open(const QUrl& url, int timeoutMs = 15000) {
        socket_->open(url);
        return support::waitFor(
                   [&] { return socket_->state() == QAbstractSocket::ConnectedState || closed; },
                   timeoutMs, 10) &&
               !closed;
    }
    // Waits until count texts have come; the last of them, or an empty object.
    QJsonObject waitForTexts(qsizetype count, int timeoutMs = 15000) {
        if (!support::waitFor([&] { return texts.size() >= count; }, timeoutMs, 10)) return {};
        return QJsonDocument::fromJson(texts.at(count - 1).toUtf8()).object();
    }
    QWebSocket& socket() { return *socket_; }
    QStringList texts;
    bool closed = false;

private:
    std::unique_ptr<QWebSocket> socket_;
};

}  // namespace stage
