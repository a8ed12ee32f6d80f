#pragma once

#include <QString>
#include <QStringList>

namespace ui {

class TRemoteControl;

// What the command line asks of the strip.
enum class TCommand { None, StartStop, Start, Stop, Reset, Options, Audience };

// Reads the program's arguments (Qt's own already taken out). --help prints the options and ends
// the program with 0; an unknown option or a stray argument says so and ends it with 2.
TCommand readCommandLine(const QStringList& arguments);

// The session-bus method that carries the command to a running copy.
QString busMethod(TCommand command);

// Carries the command out in this copy, as a running copy does when called.
void runCommand(TRemoteControl& remote, TCommand command);

}  // namespace ui
