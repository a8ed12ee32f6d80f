#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace ui {

class RemoteControl;
class StripModel;

// What the command line asks of the strip.
enum class TCommand {
    None,
    StartStop,
    Start,
    Stop,
    Reset,
    Options,
    Audience,
    Preset,
    ClearMessage,
    Message,
    NetworkView
};

struct TCommandLine {
    TCommand command = TCommand::None;
    // Set when the program is to end at once with this status, its message already printed.
    std::optional<int> exitStatus;
    // What the bus call carries: the preset's name, the message, or true for the network view.
    QVariantList arguments;
    // --new-strip: a strip of its own, whatever copy runs; a command is carried out in it.
    bool newStrip = false;
};

// Reads the program's arguments (Qt's own already taken out). --help prints the options to the
// standard output and asks for status 0; an unknown option or a stray argument is named on the
// standard error stream, with status 2.
TCommandLine readCommandLine(const QStringList& arguments);

// The session-bus method that carries the command to a running copy.
QString busMethod(TCommand command);

// Carries the command out in this copy, as a running copy does when called, with the bus
// call's arguments. A preset is not among them: loadPresetAtStart has loaded it before the
// window showed.
void runCommand(RemoteControl& remote, TCommand command, const QVariantList& arguments = {});

// With --preset, loads the preset into the settings file before the strip reads it. Gives the
// status to end with when that cannot be done, its message printed: 2 for a name that no preset
// has, 1 when the file cannot be read or saved. Nothing is changed then.
std::optional<int> loadPresetAtStart(StripModel& model, const TCommandLine& commandLine);

// What the running copy refused, told as this command's error: status 2.
int reportRefusal(const QString& message);

}  // namespace ui
