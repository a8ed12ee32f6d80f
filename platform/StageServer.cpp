#include "platform/StageServer.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QHostInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace platform {

namespace {

constexpr char kEventsPath[] = "/api/v1/events";
constexpr char kApi[] = "/api/v1/";
// The calls that change the strip, each by POST only.
const char* const kControls[] = {"start", "stop", "start-stop", "reset", "message", "preset"};
// A client's frames are never acted on: they need not be large to be read and dropped.
constexpr quint64 kLargestFrame = 4096;

QByteArray reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 413:
            return "Payload Too Large";
        case 421:
            return "Misdirected Request";
        case 426:
            return "Upgrade Required";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 503:
            return "Service Unavailable";
    }
    return "Error";
}

QByteArray errorJson(const char* error) {
    return QJsonDocument(QJsonObject{{QStringLiteral("error"), QString::fromUtf8(error)}})
        .toJson(QJsonDocument::Compact);
}

QByteArray contentType(const QString& name) {
    if (name.endsWith(QLatin1String(".html"))) return "text/html; charset=utf-8";
    if (name.endsWith(QLatin1String(".css"))) return "text/css; charset=utf-8";
    if (name.endsWith(QLatin1String(".js"))) return "text/javascript; charset=utf-8";
    if (name.endsWith(QLatin1String(".svg"))) return "image/svg+xml";
    if (name.endsWith(QLatin1String(".png"))) return "image/png";
    return "application/octet-stream";
}

qint64 steadyMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

QString addressKey(const QHostAddress& address) {
    // An IPv4 peer of the dual-stack socket comes as ::ffff:a.b.c.d; it is the same address.
    bool v4 = false;
    const quint32 ip4 = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip4).toString() : address.toString();
}

QString peerKey(const QHostAddress& address, quint16 port) {
    return addressKey(address) + QLatin1Char(' ') + QString::number(port);
}

}  // namespace

// Calls its function as it goes, with its parent.
struct TCounted : QObject {
    TCounted(QObject* parent, std::function<void()> gone)
        : QObject(parent), gone_(std::move(gone)) {}
    ~TCounted() override { gone_(); }
    std::function<void()> gone_;
};

struct StageServer::TResponse {
    int status = 200;
    QByteArray type = "application/json";
    QByteArray body;
    QByteArray allow;
};

// What the server keeps of one HTTP connection until it is answered, closed or handed over to
// the WebSocket server.
struct StageServer::TClient : QObject {
    TClient(QTcpSocket* s) : QObject(s), socket(s) {}
    QTcpSocket* socket;
    QString address;
    QTimer deadline;
    bool waiting = false;  // for a command's answer: later requests wait behind it
    bool head = false;     // is the request being answered a HEAD
    bool closeAfter = false;
};

StageServer::StageServer(QObject* parent)
    : QObject(parent), machineName_(QHostInfo::localHostName().toStdString()) {
    sweep_.setInterval(1000);
    connect(&sweep_, &QTimer::timeout, this, &StageServer::sweepHandedOver);
    // The served files are the ones the resource file lists under /web, and nothing else.
    QDirIterator it(QStringLiteral(":/web"), QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QString name = path.mid(QStringLiteral(":/web/").size());
        files_.insert(name, file.readAll());
        fileNames_.push_back(name.toStdString());
    }
}

StageServer::~StageServer() { stop(); }

QList<QHostAddress> StageServer::usableAddresses(const QString& listenAddress) {
    QList<QHostAddress> all;
    const QHostAddress given(listenAddress);
    if (!listenAddress.isEmpty() && given != QHostAddress::Any && given != QHostAddress::AnyIPv6 &&
        given != QHostAddress::AnyIPv4) {
        all << given;
    } else {
        const QList<QHostAddress> found = QNetworkInterface::allAddresses();
        for (const QHostAddress& a : found)
            if (!a.isLinkLocal() &&
                (given != QHostAddress::AnyIPv4 || a.protocol() == QAbstractSocket::IPv4Protocol))
                all << a;
    }
    std::stable_sort(all.begin(), all.end(), [](const QHostAddress& a, const QHostAddress& b) {
        if (a.isLoopback() != b.isLoopback()) return !a.isLoopback();
        return a.protocol() == QAbstractSocket::IPv4Protocol &&
               b.protocol() != QAbstractSocket::IPv4Protocol;
    });
    return all;
}

void StageServer::start(const QString& address, quint16 port) {
    stop();
    QHostAddress host(QHostAddress::Any);
    if (!address.isEmpty() && !host.setAddress(address)) {
        emit started(NoSuchAddress, port, address);
        return;
    }
    listener_ = new QTcpServer(this);
    listener_->setMaxPendingConnections(64);
    if (!listener_->listen(host, port)) {
        const ListenError error =
            listener_->serverError() == QAbstractSocket::AddressInUseError ? PortInUse
            : listener_->serverError() == QAbstractSocket::SocketAddressNotAvailableError
                ? NoSuchAddress
                : OtherError;
        const QString detail = listener_->errorString();
        delete listener_;
        listener_ = nullptr;
        emit started(error, port, detail);
        return;
    }
    connect(listener_, &QTcpServer::newConnection, this, &StageServer::onConnection);
    viewers_ =
        new QWebSocketServer(QStringLiteral("Tocalet"), QWebSocketServer::NonSecureMode, this);
    connect(viewers_, &QWebSocketServer::newConnection, this, &StageServer::onViewer);
    emit started(NoError, listener_->serverPort(), {});
}

void StageServer::stop() {
    // Every socket goes here, while this is still a server that counts them out: one left to
    // the base class's destructor would count itself out of an object that is no longer one.
    viewerList_.clear();
    qDeleteAll(findChildren<QWebSocket*>(QString(), Qt::FindDirectChildrenOnly));
    if (listener_) {
        const QList<QTcpSocket*> sockets = listener_->findChildren<QTcpSocket*>();
        for (QTcpSocket* s : sockets) s->abort();
    }
    delete viewers_;
    viewers_ = nullptr;
    delete listener_;
    listener_ = nullptr;
    pending_.clear();
}

void StageServer::publish(const QByteArray& snapshot) {
    snapshot_ = snapshot;
    snapshotText_ = QString::fromUtf8(snapshot);
    for (qsizetype i = viewerList_.size() - 1; i >= 0; --i) {
        QWebSocket* v = viewerList_[i];
        if (!v) {
            viewerList_.removeAt(i);
            continue;
        }
        if (v->bytesToWrite() > TStageLimits::kViewerBacklog) {
            v->abort();
            continue;
        }
        v->sendTextMessage(snapshotText_);
    }
}

void StageServer::setToken(const QByteArray& token) { token_ = token; }

void StageServer::setOpenViewing(bool open) { openViewing_ = open; }

void StageServer::countDown(const QHostAddress& address) {
    const QString key = addressKey(address);
    --connections_;
    if (--perAddress_[key] <= 0) perAddress_.remove(key);
}

void StageServer::onConnection() {
    while (QTcpSocket* socket = listener_->nextPendingConnection()) {
        const QString key = addressKey(socket->peerAddress());
        if (connections_ >= TStageLimits::kConnections ||
            perAddress_.value(key) >= TStageLimits::kConnectionsPerAddress) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++connections_;
        ++perAddress_[key];
        // Counted down when the socket goes, whoever holds it then (this server, or a viewer
        // it became): by a child of it, since the WebSocket server cuts every connection to the
        // socket's signals when it takes it.
        new TCounted(socket, [this, peer = socket->peerAddress()] { countDown(peer); });
        // Not more than one request's worth is read from the system ahead of its handling.
        socket->setReadBufferSize(TStageLimits::kHeadBytes + TStageLimits::kBodyBytes + 1);
        auto* client = new TClient(socket);
        client->address = key;
        client->deadline.setSingleShot(true);
        connect(&client->deadline, &QTimer::timeout, socket, [socket] { socket->abort(); });
        client->deadline.start(TStageLimits::kRequestMs);
        connect(socket, &QTcpSocket::readyRead, client, [this, client] { onReadable(*client); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        onReadable(*client);
    }
}

void StageServer::onReadable(TClient& client) {
    QTcpSocket& socket = *client.socket;
    while (!client.waiting && socket.state() == QAbstractSocket::ConnectedState) {
        // Peeked, not read: a WebSocket handshake is read again by the WebSocket server.
        const QByteArray seen =
            socket.peek(TStageLimits::kHeadBytes + TStageLimits::kBodyBytes + 1);
        if (seen.isEmpty()) return;
        core::TRequestHead head;
        const std::string_view bytes(seen.constData(), std::size_t(seen.size()));
        switch (core::readRequestHead(bytes, TStageLimits::kHeadBytes, head)) {
            case core::THeadState::Incomplete:
                return;
            case core::THeadState::TooLarge:
                return refuse(client, 431, "request head too large");
            case core::THeadState::Malformed:
                return refuse(client, 400, "malformed request");
            case core::THeadState::Done:
                break;
        }
        if (QByteArray::fromStdString(head.header("upgrade")).toLower().contains("websocket")) {
            upgrade(client, head);
            return;
        }
        const std::optional<std::size_t> length = core::bodyLength(head);
        if (!length) return refuse(client, 400, "malformed request body length");
        if (*length > std::size_t(TStageLimits::kBodyBytes))
            return refuse(client, 413, "request body too large");
        if (std::size_t(seen.size()) < head.size + *length) return;
        socket.skip(qint64(head.size));
        const QByteArray body = socket.read(qint64(*length));
        client.deadline.start(TStageLimits::kRequestMs);
        route(client, head, body);
    }
}

void StageServer::respond(TClient& client, const TResponse& response, bool close) {
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
    out += "Content-Type: " + response.type + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n";
    if (!response.allow.isEmpty()) out += "Allow: " + response.allow + "\r\n";
    if (close) out += "Connection: close\r\n";
    out += "\r\n";
    if (!client.head) out += response.body;
    client.socket->write(out);
    if (close) client.socket->disconnectFromHost();
}

void StageServer::refuse(TClient& client, int status, const char* error) {
    client.head = false;
    respond(client, {status, "application/json", errorJson(error), {}}, true);
}

bool StageServer::tokenGiven(const core::TRequestHead& head) const {
    const std::string expected = token_.toStdString();
    if (const auto bearer = core::bearerToken(head.header("authorization")))
        if (core::tokenEqual(*bearer, expected)) return true;
    if (const auto query = core::queryValue(head.query, "token"))
        return core::tokenEqual(*query, expected);
    return false;
}

void StageServer::route(TClient& client, const core::TRequestHead& head, const QByteArray& body) {
    client.head = head.method == "HEAD";
    // HTTP/1.0 closes after each answer unless the client asks to keep the connection.
    const QByteArray connection = QByteArray::fromStdString(head.header("connection")).toLower();
    const bool close = connection.contains("close") ||
                       (head.version == "HTTP/1.0" && !connection.contains("keep-alive"));
    const auto send = [&](int status, const QByteArray& json) {
        respond(client, {status, "application/json", json, {}}, close);
    };
    if (!core::hostAllowed(head.header("host"), machineName_))
        return send(421, errorJson("this server does not answer to that host name"));
    const std::string& path = head.path;
    const bool read = head.method == "GET" || head.method == "HEAD";
    const bool viewer = openViewing_ || tokenGiven(head);

    QString file;
    if (path == "/")
        file = QStringLiteral("speaker.html");
    else if (path == "/control")
        file = QStringLiteral("control.html");
    else if (const auto name = core::webFile(path, fileNames_))
        file = QString::fromStdString(*name);
    if (!file.isEmpty() || path == "/api/v1/state" || path == "/api/v1/presets" ||
        path == kEventsPath) {
        if (!read) {
            return respond(client,
                           {405, "application/json", errorJson("method not allowed"), "GET, HEAD"},
                           close);
        }
        // The control page and the files the pages load are no secret; what the strip shows is,
        // unless viewing is open.
        const bool open = path.starts_with("/web/") || path == "/control";
        if (!open && !viewer) return send(401, errorJson("token required"));
        if (!file.isEmpty())
            return respond(client, {200, contentType(file), files_.value(file), {}}, close);
        if (path == "/api/v1/state") {
            if (snapshot_.isEmpty()) return send(503, errorJson("no state yet"));
            return send(200, snapshot_);
        }
        if (path == kEventsPath) return send(426, errorJson("a WebSocket upgrade is needed"));
    }
    bool control = false;
    std::string call;
    if (path.starts_with(kApi)) {
        call = path.substr(std::string_view(kApi).size());
        for (const char* c : kControls) control = control || call == c;
    }
    if (!control && path != "/api/v1/presets") return send(404, errorJson("not found"));
    if (control) {
        if (head.method != "POST")
            return respond(
                client, {405, "application/json", errorJson("method not allowed"), "POST"}, close);
        const std::string origin = head.header("origin");
        if (!origin.empty() && !core::originMatches(origin, head.header("host")))
            return send(403, errorJson("cross-origin request refused"));
        auto rate = rates_.find(client.address);
        if (rate == rates_.end())
            rate =
                rates_.insert(client.address, core::TRateBucket(TStageLimits::kControlsPerSecond));
        if (!rate->take(steadyMs())) return send(429, errorJson("too many requests"));
        if (!tokenGiven(head)) return send(401, errorJson("token required"));
    }
    QString text;
    bool blink = false;
    if (call == "message" || call == "preset") {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
        const QString key = call == "message" ? QStringLiteral("text") : QStringLiteral("name");
        const QJsonObject o = doc.object();
        if (error.error != QJsonParseError::NoError || !doc.isObject() ||
            !o.value(key).isString() ||
            (o.contains(QStringLiteral("blink")) && !o.value(QStringLiteral("blink")).isBool()))
            return send(400,
                        errorJson(call == "message" ? "expected {\"text\":\"...\",\"blink\":false}"
                                                    : "expected {\"name\":\"...\"}"));
        text = o.value(key).toString();
        blink = o.value(QStringLiteral("blink")).toBool();
    }
    const quint64 id = nextId_++;
    pending_.insert(id, &client);
    client.waiting = true;
    client.closeAfter = close;
    emit command(id, QString::fromStdString(call.empty() ? std::string("presets") : call), text,
                 blink);
}

void StageServer::answer(quint64 id, int status, const QByteArray& json) {
    const QPointer<QObject> waiting = pending_.take(id);
    if (!waiting) return;
    auto* client = static_cast<TClient*>(waiting.data());
    client->waiting = false;
    respond(*client, {status, "application/json", json, {}}, client->closeAfter);
    client->deadline.start(TStageLimits::kRequestMs);
    onReadable(*client);
}

void StageServer::upgrade(TClient& client, const core::TRequestHead& head) {
    if (!core::hostAllowed(head.header("host"), machineName_))
        return refuse(client, 421, "this server does not answer to that host name");
    if (head.path != kEventsPath || head.method != "GET") return refuse(client, 404, "not found");
    const std::string origin = head.header("origin");
    if (!origin.empty() && !core::originMatches(origin, head.header("host")))
        return refuse(client, 403, "cross-origin request refused");
    if (!openViewing_ && !tokenGiven(head)) return refuse(client, 401, "token required");
    QTcpSocket* socket = client.socket;
    // From here the WebSocket server reads the handshake, still unread.
    socket->disconnect(&client);
    disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->setReadBufferSize(0);
    client.deleteLater();
    // The WebSocket server does not delete the socket of a viewer it made, which therefore
    // goes with its viewer. Until then it stays this server's: one that closes before it is a
    // viewer's is deleted by the sweep, whatever the WebSocket server does with it.
    handedOver_.insert(peerKey(socket->peerAddress(), socket->peerPort()), socket);
    if (!sweep_.isActive()) sweep_.start();
    // Before the WebSocket server's own reading, so that each byte is counted as it comes, and a
    // flood of pings is cut before their pongs pile up unread.
    auto allowance = std::make_shared<std::pair<double, qint64>>(
        double(TStageLimits::kViewerSendBytes), steadyMs());
    connect(socket, &QIODevice::readyRead, socket, [socket, allowance] {
        const qint64 now = steadyMs();
        allowance->first = std::min(
            double(TStageLimits::kViewerSendBytes),
            allowance->first + double(now - allowance->second) *
                                   double(TStageLimits::kViewerSendBytesPerSecond) / 1000.0);
        allowance->second = now;
        allowance->first -= double(socket->bytesAvailable());
        if (allowance->first < 0) socket->abort();
    });
    viewers_->handleConnection(socket);
    emit socket->readyRead();
}

void StageServer::sweepHandedOver() {
    for (auto it = handedOver_.begin(); it != handedOver_.end();) {
        QTcpSocket* socket = it.value();
        if (socket && socket->state() != QAbstractSocket::UnconnectedState) {
            ++it;
            continue;
        }
        if (socket) socket->deleteLater();
        it = handedOver_.erase(it);
    }
    if (handedOver_.isEmpty()) sweep_.stop();
}

void StageServer::onViewer() {
    while (QWebSocket* v = viewers_->nextPendingConnection()) {
        v->setParent(this);
        if (const QPointer<QTcpSocket> socket =
                handedOver_.take(peerKey(v->peerAddress(), v->peerPort())))
            socket->setParent(v);
        v->setMaxAllowedIncomingFrameSize(kLargestFrame);
        v->setMaxAllowedIncomingMessageSize(kLargestFrame);
        connect(v, &QWebSocket::disconnected, v, &QObject::deleteLater);
        viewerList_.append(v);
        if (!snapshotText_.isEmpty()) v->sendTextMessage(snapshotText_);
    }
}

}  // namespace platform
