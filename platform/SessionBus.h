#pragma once

#include <QString>
#include <QVariantList>
#include <functional>
#include <string_view>

class QObject;

namespace platform {

// The program's name, object and interface on the session bus.
inline constexpr char kBusService[] = "org.tocalet.Tocalet";
inline constexpr char kBusPath[] = "/org/tocalet/Tocalet";
inline constexpr char kBusInterface[] = "org.tocalet.Tocalet1";

// Asks the session bus of DBUS_SESSION_BUS_ADDRESS, on a plain socket and for a short while,
// whether it answers; to be called before anything of Qt's uses the bus. Qt waits on a bus
// without a limit, and its screen reader bridge does so while the first window is made, so a
// bus that takes connections and never answers would keep any window from showing. Such a bus
// is then left alone by this process and the programs it starts, and the standard error stream
// is told once that remote control and the screen reader bridge are off.
void checkSessionBus();

// The name of the strip that keeps its settings in the file at settingsPath: kBusService, ".s"
// and a hash of the path in hex, the same in every run.
QString stripBusName(std::string_view settingsPath);

// Connects to the session bus; without one, says once on the standard error stream that remote
// control is off and gives false, as it does at every later call.
bool connectSessionBus();

// Exports the object's bus adaptors (generated from the interface files) at kBusPath and claims
// kBusService, or kBusService.pid<PID> when another copy holds that; gives the name claimed, or
// an empty one when neither could be had. A copy under its own name waits in the bus's queue
// for kBusService and takes it over when the holder ends. A strip name, when given, is claimed
// as well, or waited for in the same way.
QString publishOnSessionBus(QObject* object, const QString& stripName = {});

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

// What came of a call to the copy that holds kBusService.
struct TCopyCall {
    enum Outcome {
        Done,     // the copy answered as the strip does
        NoCopy,   // nobody holds the name, or there is no session bus: a copy may start
        Failed,   // the name is held by something that did not answer as the strip does
        Refused,  // the copy refused the call with an error of kBusInterface's own
    };
    Outcome outcome;
    QString why;  // for Failed, what went wrong, in a few words; for Refused, the copy's message
};

// Runs a method of kBusInterface with the given arguments in the copy that holds kBusService,
// waiting 5 s at most.
TCopyCall callRunningCopy(const QString& method, const QVariantList& arguments = {});

// Asks the strip that holds stripName to come to the front, as callRunningCopy asks. A bus that
// does not answer, which checkSessionBus has told of already, counts as no copy.
TCopyCall raiseStrip(const QString& stripName);

}  // namespace platform
