#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>

#include "core/StageRules.h"

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace platform {

// The limits a request is held to; beyond them it is answered with an error and its connection
// closed, so that no client can make the server hold more than a few kilobytes for it or keep
// a connection without sending a request.
struct TStageLimits {
    static constexpr int kHeadBytes = 8 * 1024;
    static constexpr int kBodyBytes = 16 * 1024;
    static constexpr int kRequestMs = 10'000;
    static constexpr int kConnectionsPerAddress = 256;
    static constexpr int kConnections = 2048;
    static constexpr int kControlsPerSecond = 20;
    // A viewer that reads no more than this behind is dropped rather than buffered for.
    static constexpr qint64 kViewerBacklog = 1 << 20;
    // A viewer only listens: what it sends is read and dropped within this allowance, refilled at
    // the rate below, and the viewer is dropped past it.
    static constexpr qint64 kViewerSendBytes = 64 * 1024;
    static constexpr qint64 kViewerSendBytesPerSecond = 1024;
};

// The network view's HTTP and WebSocket server. It lives on a thread of its own: its slots are
// called queued, and it never waits for the strip. It answers the pages, the state and the
// events itself, from the latest snapshot given; a control call goes out as command() and its
// answer comes back through answer().
class StageServer : public QObject {
    Q_OBJECT

public:
    enum ListenError { NoError, PortInUse, NoSuchAddress, OtherError };
    Q_ENUM(ListenError)

    // Host may carry this machine's name (and NAME.local) besides IP literals and localhost.
    explicit StageServer(QObject* parent = nullptr);
    ~StageServer() override;

    // The addresses a browser elsewhere can reach a server listening on this address at (empty
    // for all): the other machines' first, then this machine's own. Link-local IPv6 addresses
    // are left out: a browser's address bar cannot take their zone.
    static QList<QHostAddress> usableAddresses(const QString& listenAddress);

public slots:
    // An empty address listens on every local address, IPv4 and IPv6.
    void start(const QString& address, quint16 port);
    void stop();
    void publish(const QByteArray& snapshot);
    void setToken(const QByteArray& token);
    void setOpenViewing(bool open);
    // The answer to a command: its HTTP status and JSON body.
    void answer(quint64 id, int status, const QByteArray& json);

signals:
    // After start(): NoError with the port listened on, or why it could not listen.
    void started(platform::StageServer::ListenError error, quint16 port, const QString& detail);
    // A control call that passed the checks: start, stop, start-stop, reset, message (text,
    // blink), preset (text) or presets.
    void command(quint64 id, const QString& name, const QString& text, bool blink);

private:
    struct TClient;
    struct TResponse;
    void onConnection();
    void onReadable(TClient& client);
    void respond(TClient& client, const TResponse& response, bool close);
    void refuse(TClient& client, int status, const char* error);
    void route(TClient& client, const core::TRequestHead& head, const QByteArray& body);
    void upgrade(TClient& client, const core::TRequestHead& head);
    void onViewer();
    void sweepHandedOver();
    bool tokenGiven(const core::TRequestHead& head) const;
    void dropClient(TClient& client);
    void countDown(const QHostAddress& address);

    std::string machineName_;
    QTcpServer* listener_ = nullptr;
    QWebSocketServer* viewers_ = nullptr;
    QList<QPointer<QWebSocket>> viewerList_;
    QHash<QString, int> perAddress_;
    // Sockets handed to the WebSocket server that are no viewer's yet, by peer.
    QHash<QString, QPointer<QTcpSocket>> handedOver_;
    // A child, so that it moves to the server's thread with it.
    QTimer sweep_{this};
    int connections_ = 0;
    QHash<QString, core::TRateBucket> rates_;
    QHash<QString, QByteArray> files_;
    std::vector<std::string> fileNames_;
    QByteArray snapshot_;
    QString snapshotText_;
    QByteArray token_;
    bool openViewing_ = true;
    quint64 nextId_ = 1;
    // The clients waiting for a command's answer, gone when their connection goes.
    QHash<quint64, QPointer<QObject>> pending_;
};

}  // namespace platform
