#pragma once

#include <QColor>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include "platform/StageServer.h"

namespace ui {

class StripModel;

// The strip on the local network: a server, on a thread of its own, that gives browsers the
// speaker's view and the control page and takes control calls over HTTP and WebSocket. It
// follows the model as the other views do, as one snapshot per change sent to every viewer,
// and carries the calls out on the model. Off until the user turns it on; the choice, the port
// and the token are kept in the settings file's [Network] section.
class NetworkView : public QObject {
    Q_OBJECT

public:
    explicit NetworkView(StripModel& model, QObject* parent = nullptr);
    ~NetworkView() override;

    // On as the user last left it: what the settings file says, read at the start.
    void restore();

    bool isOn() const { return on_; }
    // Turns the server on or off and remembers the choice. A server that cannot listen leaves
    // the view off, with listenError() saying why, shown in the error box.
    void setOn(bool on);

    // The token control calls need, made at random and saved on first use.
    QString token() const;
    // A new token, saved; the old one is refused from then on.
    void renewToken();

    // One URL per usable address of this machine: the other machines' addresses first, then
    // this machine's own. The control page's carry the token in the fragment, which browsers
    // never send; the speaker view's carry it in the query when viewing needs it.
    QList<QUrl> controlUrls() const;
    QList<QUrl> viewUrls() const;
    // Why the server could not listen when last turned on (the view is off then); empty once
    // it listens, and when it is turned off.
    QString listenError() const { return listenError_; }
    // The port listened on, or to be listened on.
    quint16 port() const { return port_; }

signals:
    // On, off, listening, a listening error, a new token.
    void changed();

private:
    void startServer();
    void stopServer();
    void follow(bool on);
    void sendSnapshot();
    void onStarted(platform::StageServer::ListenError error, quint16 port, const QString& detail);
    void onCommand(quint64 id, const QString& name, const QString& text, bool blink);
    void answer(quint64 id, int status, const QByteArray& json);
    void saveToken(const QString& token) const;
    QList<QUrl> urls(const QString& path, bool controlPage) const;

    StripModel& model_;
    bool on_ = false;
    bool listening_ = false;
    QString address_;
    quint16 port_ = 0;
    bool openViewing_ = true;
    mutable QString token_;
    QString listenError_;
    QThread thread_;
    platform::StageServer* server_ = nullptr;
    QTimer snapshot_;
    QColor sentBarColor_;
    QList<QMetaObject::Connection> following_;
};

}  // namespace ui
