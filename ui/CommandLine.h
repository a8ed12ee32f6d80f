#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace ui {

class RemoteControl;

// What the command line asks of the strip.
enum class TCommand { None, StartStop, Start, Stop, Reset, Options, Audience };

struct TCommandLine {
    TCommand command = TCommand::None;
    // Set when the program is to end at once with this status, its message already printed.
    std::optional<int> exitStatus;
};

// Reads the program's arguments (Qt's own already taken out). --help prints the options to the
// standard output and asks for status 0; an unknown option or a stray argument is named on the
// standard error stream, with status 2.
TCommandLine readCommandLine(const QStringList& arguments);

// The session-bus method that carries the command to a running copy.
QString busMethod(TCommand command);

// Carries the command out in this copy, as a running copy does when called.
void runCommand(RemoteControl& remote, TCommand command);

}  // namespace ui
