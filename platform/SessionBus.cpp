#include "platform/SessionBus.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <cstdint>
#include <cstdio>

#include "platform/BusProbe.h"

namespace platform {

namespace {

// A copy that has hung must not hold up the command that asks it.
constexpr int kCallTimeoutMs = 5000;
// A bus answers in a few milliseconds; this leaves room for a loaded machine.
constexpr int kProbeTimeoutMs = 2000;

bool silentBus = false;

QDBusConnection bus() { return QDBusConnection::sessionBus(); }

TCopyCall callCopy(const QString& service, const QString& method, const QVariantList& arguments) {
    if (silentBus) return {TCopyCall::Failed, QStringLiteral("the session bus does not answer")};
    const QDBusConnection b = bus();
    if (!b.isConnected()) return {TCopyCall::NoCopy, {}};
    QDBusMessage message = QDBusMessage::createMethodCall(
        service, QString::fromLatin1(kBusPath), QString::fromLatin1(kBusInterface), method);
    message.setArguments(arguments);
    // No copy is started by the bus: the caller starts one itself.
    message.setAutoStartService(false);
    const QDBusMessage reply = b.call(message, QDBus::Block, kCallTimeoutMs);
    // The strip's methods give nothing back; anything else comes from another program.
    if (reply.type() == QDBusMessage::ReplyMessage) {
        if (reply.signature().isEmpty()) return {TCopyCall::Done, {}};
        return {TCopyCall::Failed, QStringLiteral("%1 answers, but not as Tocalet does (%2)")
                                       .arg(service, reply.signature())};
    }
    const QString error = reply.errorName();
    if (error.startsWith(QString::fromLatin1(kBusInterface) + QLatin1Char('.')))
        return {TCopyCall::Refused, reply.errorMessage()};
    if (error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return {TCopyCall::NoCopy, {}};
    if (error == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        error == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
        return {TCopyCall::Failed, QStringLiteral("%1 does not answer").arg(service)};
    return {TCopyCall::Failed,
            QStringLiteral("%1 answers with an error: %2").arg(service, reply.errorMessage())};
}

}  // namespace

QString stripBusName(std::string_view settingsPath) {
    // FNV-1a: short, and the same in every build and run, unlike std::hash.
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : settingsPath) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3u;
    }
    return QString::fromLatin1(kBusService) +
           QStringLiteral(".s%1").arg(hash, 16, 16, QLatin1Char('0'));
}

void checkSessionBus() {
    const std::string address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").toStdString();
    if (probeBus(address, kProbeTimeoutMs) != BusAnswer::Silent) return;
    silentBus = true;
    // An address of no known kind, which libdbus refuses at once: Qt's bridge then stays off,
    // and the help engine, started from here, is not held up either.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    std::fputs(
        "Tocalet: the session bus does not answer, so remote control and the screen reader "
        "bridge are off.\n",
        stderr);
}

bool connectSessionBus() {
    static const bool connected = [] {
        if (silentBus) return false;
        const QDBusConnection b = bus();
        if (b.isConnected()) return true;
        std::fprintf(stderr, "Tocalet: no session bus, so remote control is off: %s\n",
                     qPrintable(b.lastError().message()));
        return false;
    }();
    return connected;
}

QString publishOnSessionBus(QObject* object, const QString& stripName) {
    if (!connectSessionBus()) return {};
    QDBusConnection b = bus();
    if (!b.registerObject(QString::fromLatin1(kBusPath), object, QDBusConnection::ExportAdaptors))
        return {};
    QDBusConnectionInterface* names = b.interface();
    const QString first = QString::fromLatin1(kBusService);
    const QString own = first + QStringLiteral(".pid%1").arg(::getpid());
    // A strip started on purpose beside the one of its settings file takes that one's name over
    // when it ends, so that a later start brings it forward.
    if (!stripName.isEmpty())
        names->registerService(stripName, QDBusConnectionInterface::QueueService,
                               QDBusConnectionInterface::DontAllowReplacement);
    for (const QString& name : {first, own}) {
        // In the queue for the first name, the copy answers under its own until it gets it.
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
            names->registerService(name, QDBusConnectionInterface::QueueService,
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

TCopyCall callRunningCopy(const QString& method, const QVariantList& arguments) {
    return callCopy(QString::fromLatin1(kBusService), method, arguments);
}

TCopyCall raiseStrip(const QString& stripName) {
    if (silentBus) return {TCopyCall::NoCopy, {}};
    return callCopy(stripName, QStringLiteral("Raise"), {});
}

}  // namespace platform
