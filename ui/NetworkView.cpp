#include "ui/NetworkView.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <stdexcept>

#include "platform/SettingsStorage.h"
#include "settings/Presets.h"
#include "settings/TocaletSettings.h"
#include "ui/ErrorBox.h"
#include "ui/StageSnapshot.h"
#include "ui/StripModel.h"

namespace ui {

namespace {

QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

QByteArray errorJson(const QString& error) { return json({{QStringLiteral("error"), error}}); }

const QByteArray kOk = QByteArrayLiteral("{\"ok\":true}");

// A control token of 128 random bits.
QString newToken() {
    std::uint32_t words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromStdString(core::tokenText(words));
}

QString listenErrorText(platform::StageServer::ListenError error, quint16 port,
                        const QString& detail) {
    switch (error) {
        case platform::StageServer::PortInUse:
            return QStringLiteral(
                       "ポート %1 "
                       "はほかのプログラムが使っているため、ネットワーク表示を始められません")
                .arg(port);
        case platform::StageServer::NoSuchAddress:
            return QStringLiteral(
                       "アドレス %1 "
                       "はこのコンピューターにないため、ネットワーク表示を始められません")
                .arg(detail);
        case platform::StageServer::OtherError:
        case platform::StageServer::NoError:
            break;
    }
    return QStringLiteral("ネットワーク表示を始められません (%1)").arg(detail);
}

}  // namespace

NetworkView::NetworkView(StripModel& model, QObject* parent) : QObject(parent), model_(model) {
    // Every change within one tick or action comes out as one snapshot.
    snapshot_.setSingleShot(true);
    snapshot_.setInterval(0);
    connect(&snapshot_, &QTimer::timeout, this, &NetworkView::sendSnapshot);
    thread_.setObjectName(QStringLiteral("network view"));
}

NetworkView::~NetworkView() {
    if (server_) {
        QMetaObject::invokeMethod(server_, &QObject::deleteLater, Qt::QueuedConnection);
        thread_.quit();
        thread_.wait();
    }
}

void NetworkView::restore() {
    settings::TNetworkSettings stored;
    try {
        stored = settings::readNetwork(platform::openSettings(model_.settingsPath()));
    } catch (const settings::SettingsError&) {
        // The strip has shown the box for this file at its start already; the view stays off.
        return;
    }
    if (stored.Enabled && !on_) {
        on_ = true;
        startServer();
        emit changed();
    }
}

void NetworkView::setOn(bool on) {
    if (on == on_) return;
    platform::changeSettings(model_.settingsPath(), [on](settings::TSettingsFile& ini) {
        settings::writeNetworkEnabled(ini, on);
    });
    on_ = on;
    if (on)
        startServer();
    else
        stopServer();
    emit changed();
}

void NetworkView::startServer() {
    const settings::TNetworkSettings stored =
        settings::readNetwork(platform::openSettings(model_.settingsPath()));
    address_ = QString::fromStdString(stored.Address);
    port_ = quint16(stored.Port);
    openViewing_ = stored.OpenViewing;
    if (!stored.Token.empty()) token_ = QString::fromStdString(stored.Token);
    listenError_.clear();
    if (!server_) {
        server_ = new platform::StageServer;
        server_->moveToThread(&thread_);
        connect(&thread_, &QThread::finished, server_, &QObject::deleteLater);
        connect(server_, &platform::StageServer::started, this, &NetworkView::onStarted);
        connect(server_, &platform::StageServer::command, this, &NetworkView::onCommand);
        thread_.start();
    }
    const QByteArray token = this->token().toUtf8();
    const QByteArray first = stageSnapshot(model_, QDateTime::currentMSecsSinceEpoch());
    const bool open = openViewing_;
    const QString address = address_;
    const quint16 port = port_;
    platform::StageServer* server = server_;
    QMetaObject::invokeMethod(
        server_,
        [server, token, first, open, address, port] {
            server->setToken(token);
            server->setOpenViewing(open);
            server->publish(first);
            server->start(address, port);
        },
        Qt::QueuedConnection);
    follow(true);
}

void NetworkView::stopServer() {
    follow(false);
    listening_ = false;
    listenError_.clear();
    if (server_)
        QMetaObject::invokeMethod(server_, &platform::StageServer::stop, Qt::QueuedConnection);
}

void NetworkView::follow(bool on) {
    for (const QMetaObject::Connection& c : std::as_const(following_)) disconnect(c);
    following_.clear();
    snapshot_.stop();
    if (!on) return;
    // Off, the view costs the tick nothing: it is connected to nothing.
    const auto changed = [this] { snapshot_.start(); };
    // The bar's share moves with every tick; viewers hear of it with the count, once a second,
    // and at once only of a new colour.
    following_ << connect(&model_, &StripModel::barChanged, this, [this] {
        if (model_.barColor() != sentBarColor_) snapshot_.start();
    });
    for (void (StripModel::*signal)() :
         {&StripModel::countChanged, &StripModel::flashChanged, &StripModel::backgroundChanged,
          &StripModel::resetDone, &StripModel::messageChanged, &StripModel::alarmsChanged,
          &StripModel::optionsChanged})
        following_ << connect(&model_, signal, this, changed);
    following_ << connect(&model_, &StripModel::runningChanged, this, changed);
    following_ << connect(&model_, &StripModel::alarmFired, this, changed);
}

void NetworkView::sendSnapshot() {
    if (!server_) return;
    sentBarColor_ = model_.barColor();
    platform::StageServer* server = server_;
    const QByteArray state = stageSnapshot(model_, QDateTime::currentMSecsSinceEpoch());
    QMetaObject::invokeMethod(
        server_, [server, state] { server->publish(state); }, Qt::QueuedConnection);
}

void NetworkView::onStarted(platform::StageServer::ListenError error, quint16 port,
                            const QString& detail) {
    if (!on_) return;
    if (error == platform::StageServer::NoError) {
        listening_ = true;
        port_ = port;
        emit changed();
        return;
    }
    listening_ = false;
    on_ = false;
    follow(false);
    listenError_ = listenErrorText(error, port, detail);
    emit changed();
    showStandardError(std::runtime_error(listenError_.toStdString()));
}

void NetworkView::answer(quint64 id, int status, const QByteArray& body) {
    if (server_)
        QMetaObject::invokeMethod(
            server_, [server = server_, id, status, body] { server->answer(id, status, body); },
            Qt::QueuedConnection);
}

void NetworkView::onCommand(quint64 id, const QString& name, const QString& text, bool blink) {
    try {
        if (name == QLatin1String("start-stop")) {
            model_.startStop();
        } else if (name == QLatin1String("start")) {
            model_.start();
        } else if (name == QLatin1String("stop")) {
            model_.stop();
        } else if (name == QLatin1String("reset")) {
            model_.reset();
        } else if (name == QLatin1String("message")) {
            model_.setMessage(text, blink);
        } else if (name == QLatin1String("preset")) {
            if (!model_.loadPreset(text.toStdString()))
                return answer(id, 404,
                              errorJson(QString::fromStdString(settings::missingPresetText(
                                  text.toStdString(), model_.presets()))));
        } else if (name == QLatin1String("presets")) {
            QJsonArray names;
            for (const settings::TPreset& p : model_.presets())
                names.append(QString::fromStdString(p.Name));
            return answer(id, 200, json({{QStringLiteral("presets"), names}}));
        }
    } catch (const std::exception& e) {
        return answer(id, 500, errorJson(QString::fromUtf8(e.what())));
    }
    answer(id, 200, kOk);
}

QString NetworkView::token() const {
    if (token_.isEmpty()) {
        const QString stored = QString::fromStdString(
            settings::readNetwork(platform::openSettings(model_.settingsPath())).Token);
        if (!stored.isEmpty()) {
            token_ = stored;
        } else {
            const QString made = newToken();
            saveToken(made);
            token_ = made;
        }
    }
    return token_;
}

void NetworkView::saveToken(const QString& token) const {
    platform::changeSettings(model_.settingsPath(), [&token](settings::TSettingsFile& ini) {
        settings::writeNetworkToken(ini, token.toStdString());
    });
}

void NetworkView::renewToken() {
    const QString made = newToken();
    saveToken(made);
    token_ = made;
    if (server_)
        QMetaObject::invokeMethod(
            server_, [server = server_, token = made.toUtf8()] { server->setToken(token); },
            Qt::QueuedConnection);
    emit changed();
}

QList<QUrl> NetworkView::urls(const QString& path, bool controlPage) const {
    QList<QUrl> out;
    const QList<QHostAddress> addresses = platform::StageServer::usableAddresses(address_);
    for (const QHostAddress& a : addresses) {
        QUrl url;
        url.setScheme(QStringLiteral("http"));
        url.setHost(a.toString());
        url.setPort(port_);
        url.setPath(path);
        if (controlPage)
            url.setFragment(QStringLiteral("token=") + token());
        else if (!openViewing_)
            url.setQuery(QStringLiteral("token=") + token());
        out << url;
    }
    return out;
}

QList<QUrl> NetworkView::controlUrls() const { return urls(QStringLiteral("/control"), true); }

QList<QUrl> NetworkView::viewUrls() const { return urls(QStringLiteral("/"), false); }

}  // namespace ui
