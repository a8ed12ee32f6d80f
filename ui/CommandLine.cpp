#include "ui/CommandLine.h"

#include <QCommandLineParser>
#include <array>
#include <cstdio>
#include <exception>

#include "settings/Presets.h"
#include "ui/RemoteControl.h"
#include "ui/StripModel.h"

namespace ui {

namespace {

struct TOption {
    TCommand command;
    const char* name;
    // Looked up by name at run time, so it must match an invokable method of TRemoteControl
    // exactly.
    const char* method;
    const char* description;
};

constexpr std::array<TOption, 7> kOptions{{
    {TCommand::StartStop, "start-stop", "StartStop",
     "Start the count, or stop it when it runs (the Start button)."},
    {TCommand::Start, "start", "Start", "Start the count; nothing when it runs."},
    {TCommand::Stop, "stop", "Stop", "Stop the count; nothing when it is stopped."},
    {TCommand::Reset, "reset", "Reset", "Set the count back to 0 (the Reset button)."},
    {TCommand::Options, "options", "ShowOptions", "Open the options."},
    {TCommand::Audience, "audience", "ShowAudience",
     "Open the audience display, the count in large digits for a room."},
    {TCommand::ClearMessage, "clear-message", "ClearMessage",
     "Take the message to the speaker off the audience display."},
}};

constexpr char kPresetMethod[] = "LoadPreset";
constexpr char kMessageMethod[] = "SetMessage";
constexpr char kNetworkViewMethod[] = "SetNetworkView";

TCommandLine usageError(const QString& message) {
    std::fprintf(stderr, "Tocalet: %s\nTry 'Tocalet --help' for the options.\n",
                 qPrintable(message));
    return {.command = TCommand::None, .exitStatus = 2, .arguments = {}};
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
    const QCommandLineOption preset(
        QStringLiteral("preset"),
        QStringLiteral("Load the preset of that name (its alarms, bells, sound and switches), as "
                       "the options' OK would; status 2 when there is none."),
        QStringLiteral("NAME"));
    parser.addOption(preset);
    const QCommandLineOption newStrip(
        QStringLiteral("new-strip"),
        QStringLiteral("Open a strip of its own, even beside one open for the same settings file, "
                       "which a start without options brings forward instead; an option given "
                       "with it acts in the new strip."));
    parser.addOption(newStrip);
    const QCommandLineOption message(
        QStringLiteral("message"),
        QStringLiteral("Show TEXT to the speaker on the audience display, until it is cleared "
                       "(--clear-message) or another one is shown."),
        QStringLiteral("TEXT"));
    parser.addOption(message);
    const QCommandLineOption networkView(
        QStringLiteral("network-view"),
        QStringLiteral("Turn the network view on: the strip is shown to browsers on the local "
                       "network and takes control calls from them (the menu item "
                       "ネットワーク表示)."));
    parser.addOption(networkView);
    if (!parser.parse(arguments)) return usageError(parser.errorText());
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return {.command = TCommand::None, .exitStatus = 0, .arguments = {}};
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
    // The options that carry a value, each given once and alone.
    const std::pair<const QCommandLineOption*, TCommand> valued[] = {{&preset, TCommand::Preset},
                                                                     {&message, TCommand::Message}};
    QVariantList carried;
    if (parser.isSet(networkView)) {
        if (command != TCommand::None)
            return usageError(QStringLiteral("give one option at a time."));
        command = TCommand::NetworkView;
        carried = {true};
    }
    for (const auto& [option, valuedCommand] : valued) {
        if (!parser.isSet(*option)) continue;
        if (command != TCommand::None || parser.values(*option).size() > 1)
            return usageError(QStringLiteral("give one option at a time."));
        command = valuedCommand;
        carried = {parser.value(*option)};
    }
    return {.command = command,
            .exitStatus = std::nullopt,
            .arguments = carried,
            .newStrip = parser.isSet(newStrip)};
}

QString busMethod(TCommand command) {
    if (command == TCommand::Preset) return QString::fromLatin1(kPresetMethod);
    if (command == TCommand::Message) return QString::fromLatin1(kMessageMethod);
    if (command == TCommand::NetworkView) return QString::fromLatin1(kNetworkViewMethod);
    for (const TOption& o : kOptions)
        if (o.command == command) return QString::fromLatin1(o.method);
    return {};
}

void runCommand(RemoteControl& remote, TCommand command, const QVariantList& arguments) {
    if (command == TCommand::None || command == TCommand::Preset) return;
    if (command == TCommand::Message) {
        remote.SetMessage(arguments.value(0).toString());
        return;
    }
    if (command == TCommand::NetworkView) {
        remote.SetNetworkView(arguments.value(0).toBool());
        return;
    }
    QMetaObject::invokeMethod(&remote, busMethod(command).toLatin1().constData());
}

std::optional<int> loadPresetAtStart(StripModel& model, const TCommandLine& commandLine) {
    if (commandLine.command != TCommand::Preset) return std::nullopt;
    const std::string name = commandLine.arguments.value(0).toString().toStdString();
    try {
        if (model.loadPreset(name)) return std::nullopt;
        return reportRefusal(
            QString::fromStdString(settings::missingPresetText(name, model.presets())));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Tocalet: %s\n", e.what());
        return 1;
    }
}

int reportRefusal(const QString& message) {
    std::fprintf(stderr, "Tocalet: %s\n", qPrintable(message));
    return 2;
}

}  // namespace ui
