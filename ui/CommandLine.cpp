#include "ui/CommandLine.h"

#include <QCommandLineParser>
#include <array>
#include <cstdio>

#include "ui/RemoteControl.h"

namespace ui {

namespace {

struct TOption {
    TCommand command;
    const char* name;
    const char* method;
    const char* description;
};

constexpr std::array<TOption, 6> kOptions{{
    {TCommand::StartStop, "start-stop", "StartStop",
     "Start the count, or stop it when it runs (the Start button)."},
    {TCommand::Start, "start", "Start", "Start the count; nothing when it runs."},
    {TCommand::Stop, "stop", "Stop", "Stop the count; nothing when it is stopped."},
    {TCommand::Reset, "reset", "Reset", "Set the count back to 0 (the Reset button)."},
    {TCommand::Options, "options", "ShowOptions", "Open the options."},
    {TCommand::Audience, "audience", "ShowAudience",
     "Open the audience display, the count in large digits for a room."},
}};

TCommandLine usageError(const QString& message) {
    std::fprintf(stderr, "Tocalet: %s\nTry 'Tocalet --help' for the options.\n",
                 qPrintable(message));
    return {.command = TCommand::None, .exitStatus = 2};
}

}  // namespace

TCommandLine readCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Tocalet, a stopwatch with four alarms. With an option, the copy already running is told "
        "what to do, through the session bus; without one running, the program starts and does "
        "it. Only one option at a time."));
    const QCommandLineOption help = parser.addHelpOption();
    for (const TOption& o : kOptions)
        parser.addOption(
            QCommandLineOption(QString::fromLatin1(o.name), QString::fromLatin1(o.description)));
    if (!parser.parse(arguments)) return usageError(parser.errorText());
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return {.command = TCommand::None, .exitStatus = 0};
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(
            QStringLiteral("unexpected argument '%1'.").arg(parser.positionalArguments().first()));
    TCommand command = TCommand::None;
    for (const TOption& o : kOptions) {
        if (!parser.isSet(QString::fromLatin1(o.name))) continue;
        if (command != TCommand::None)
            return usageError(QStringLiteral("give one option at a time."));
        command = o.command;
    }
    return {.command = command, .exitStatus = std::nullopt};
}

QString busMethod(TCommand command) {
    for (const TOption& o : kOptions)
        if (o.command == command) return QString::fromLatin1(o.method);
    return {};
}

void runCommand(RemoteControl& remote, TCommand command) {
    if (command == TCommand::None) return;
    QMetaObject::invokeMethod(&remote, busMethod(command).toLatin1().constData());
}

}  // namespace ui
