#pragma once

#include <QString>
#include <QVariantList>
#include <functional>

class QObject;

namespace platform {

// The program's name, object and interface on the session bus.
inline constexpr char kBusService[] = "org.tocalet.Tocalet";
inline constexpr char kBusPath[] = "/org/tocalet/Tocalet";
inline constexpr char kBusInterface[] = "org.tocalet.Tocalet1";

// Connects to the session bus; without one, says once on the standard error stream that remote
// control is off and gives false, as it does at every later call.
bool connectSessionBus();

// Exports the object's bus adaptors (generated from the interface files) at kBusPath and claims
// kBusService, or kBusService.pid<PID> when another copy holds that; gives the name claimed, or
// an empty one when neither could be had.
QString publishOnSessionBus(QObject* object);

// A signal from path: no reply, and nothing waits on the bus.
void emitBusSignal(const QString& path, const QString& interface, const QString& name,
                   const QVariantList& arguments);

// A call whose answer nobody waits for, such as a desktop notification.
void callWithoutReply(const QString& service, const QString& path, const QString& interface,
                      const QString& method, const QVariantList& arguments);

// A call whose answer comes later, to onReply on context's thread, with the reply's arguments,
// or with none for an error or no answer in the bus's time limit; nothing waits for it.
void callWithReply(const QString& service, const QString& path, const QString& interface,
                   const QString& method, const QVariantList& arguments, QObject* context,
                   std::function<void(const QVariantList&)> onReply);

// Runs a method of kBusInterface in the copy that holds kBusService; false when no copy answers.
// Quiet when there is no session bus: the program then starts as it would without one. False
// too when the copy refuses the call with an error of kBusInterface's own, whose message then
// goes into refusal.
bool callRunningCopy(const QString& method, const QVariantList& arguments = {},
                     QString* refusal = nullptr);

}  // namespace platform
