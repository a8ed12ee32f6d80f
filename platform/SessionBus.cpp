#include "platform/SessionBus.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <cstdio>

namespace platform {

namespace {

// A copy that has hung must not hold up the command that asks it.
constexpr int kCallTimeoutMs = 5000;

QDBusConnection bus() { return QDBusConnection::sessionBus(); }

}  // namespace

bool connectSessionBus() {
    static const bool connected = [] {
        const QDBusConnection b = bus();
        if (b.isConnected()) return true;
        std::fprintf(stderr, "Tocalet: no session bus, so remote control is off: %s\n",
                     qPrintable(b.lastError().message()));
        return false;
    }();
    return connected;
}

QString publishOnSessionBus(QObject* object) {
    if (!connectSessionBus()) return {};
    QDBusConnection b = bus();
    if (!b.registerObject(QString::fromLatin1(kBusPath), object, QDBusConnection::ExportAdaptors))
        return {};
    QDBusConnectionInterface* names = b.interface();
    const QString first = QString::fromLatin1(kBusService);
    const QString own = first + QStringLiteral(".pid%1").arg(::getpid());
    for (const QString& name : {first, own}) {
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
            names->registerService(name, QDBusConnectionInterface::DontQueueService,
                                   QDBusConnectionInterface::DontAllowReplacement);
        if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
            return name;
    }
    return {};
}

void emitBusSignal(const QString& path, const QString& interface, const QString& name,
                   const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createSignal(path, interface, name);
    message.setArguments(arguments);
    bus().send(message);
}

void callWithoutReply(const QString& service, const QString& path, const QString& interface,
                      const QString& method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    bus().send(message);
}

void callWithReply(const QString& service, const QString& path, const QString& interface,
                   const QString& method, const QVariantList& arguments, QObject* context,
                   std::function<void(const QVariantList&)> onReply) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(bus().asyncCall(message), context);
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, context,
        [watcher, onReply = std::move(onReply)] {
            watcher->deleteLater();
            onReply(watcher->isError() ? QVariantList() : watcher->reply().arguments());
        });
}

bool callRunningCopy(const QString& method, const QVariantList& arguments, QString* refusal) {
    const QDBusConnection b = bus();
    if (!b.isConnected()) return false;
    QDBusMessage message = QDBusMessage::createMethodCall(
        QString::fromLatin1(kBusService), QString::fromLatin1(kBusPath),
        QString::fromLatin1(kBusInterface), method);
    message.setArguments(arguments);
    // No copy is started by the bus: the caller starts one itself.
    message.setAutoStartService(false);
    const QDBusMessage reply = b.call(message, QDBus::Block, kCallTimeoutMs);
    // The bus's own errors (no such name, no reply, an older copy without the method) mean that
    // no copy carries the call out, and the caller starts one.
    if (refusal && reply.type() == QDBusMessage::ErrorMessage &&
        reply.errorName().startsWith(QString::fromLatin1(kBusInterface) + QLatin1Char('.')))
        *refusal = reply.errorMessage();
    return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace platform
