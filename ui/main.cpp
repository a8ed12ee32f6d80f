#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "platform/AssistantHelp.h"
#include "platform/Clock.h"
#include "platform/Environment.h"
#include "platform/ExePath.h"
#include "platform/QtTranslations.h"
#include "platform/SessionBus.h"
#include "platform/SettingsLocation.h"
#include "platform/SoundPlayer.h"
#include "platform/TermSignals.h"
#include "platform/TickTimer.h"
#include "platform/TimeSeparator.h"
#include "ui/AboutBox.h"
#include "ui/Application.h"
#include "ui/CommandLine.h"
#include "ui/ErrorBox.h"
#include "ui/Fonts.h"
#include "ui/Help.h"
#include "ui/Icons.h"
#include "ui/LauncherEntry.h"
#include "ui/NetworkView.h"
#include "ui/Notifier.h"
#include "ui/QtFileDialog.h"
#include "ui/RemoteControl.h"
#include "ui/StripModel.h"
#include "ui/StripWindow.h"

int main(int argc, char** argv) {
    // Under Wayland a window can neither stay on top nor place itself; XWayland can.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    platform::treatUnusableScaleAsOne();
    platform::checkSessionBus();

    // A frame through shared memory costs a round trip to the X server each time; the strip's
    // frames are a few columns, cheaper sent in the request itself. Qt reads this once, at its
    // start; taken away again, it does not reach the help engine, started later.
    const bool noSharedMemory = !qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    if (noSharedMemory) qputenv("QT_XCB_NO_MITSHM", "1");
    // Qt takes its own arguments out first.
    ui::Application app(argc, argv);
    if (noSharedMemory) qunsetenv("QT_XCB_NO_MITSHM");
    // The command line speaks English, as the options do; Qt's Japanese texts come after it.
    const ui::TCommandLine commandLine = ui::readCommandLine(QCoreApplication::arguments());
    if (commandLine.exitStatus) return *commandLine.exitStatus;
    const ui::TCommand command = commandLine.command;
    const std::string exe = platform::executablePath();
    const QString stripName = platform::stripBusName(platform::settingsFilePathFor(exe));
    // A second start of the same strip, from the menu say, brings the first forward: a second
    // strip over it at 00:00 would look like a reset.
    if (command == ui::TCommand::None && !commandLine.newStrip) {
        const platform::TCopyCall call = platform::raiseStrip(stripName);
        if (call.outcome == platform::TCopyCall::Done) return 0;
        if (call.outcome != platform::TCopyCall::NoCopy)
            std::fprintf(stderr,
                         "Tocalet: the strip of this settings file could not be brought forward "
                         "(%s), so another one opens.\n",
                         qPrintable(call.why));
    }
    if (command != ui::TCommand::None && !commandLine.newStrip) {
        const platform::TCopyCall call =
            platform::callRunningCopy(ui::busMethod(command), commandLine.arguments);
        if (call.outcome == platform::TCopyCall::Done) return 0;
        if (call.outcome == platform::TCopyCall::Refused) return ui::reportRefusal(call.why);
        // Another copy started beside a name held by something deaf would answer no command
        // either.
        if (call.outcome == platform::TCopyCall::Failed) {
            std::fprintf(stderr, "Tocalet: no running copy could be told: %s.\n",
                         qPrintable(call.why));
            return 1;
        }
    }
    platform::installQtTranslations();
    platform::TTermSignals endRequests;
    // From here on a request to end is taken as a log-off: the strip saves, once it exists,
    // and the program ends. One that comes while the strip is made (an error box of its
    // start) ends that box and every later one at once, and the program ends after it.
    ui::StripWindow* made = nullptr;
    bool endRequested = false;
    endRequests.watch(&app, [&made, &endRequested] {
        endRequested = true;
        if (made) made->saveForSessionEnd();
        QCoreApplication::exit(0);
    });
    ui::setApplicationTitle(QStringLiteral("Tocalet"));
    QApplication::setQuitOnLastWindowClosed(false);
    ui::installFontSubstitutions();

    platform::BootClock clock;
    platform::TickTimer timer;
    platform::SoundPlayer sound(exe);
    // The engine outlives the main window, whose destruction asks it to quit.
    platform::TAssistantHelp helpEngine;
    ui::THelp help(helpEngine, exe);
    ui::QtFileDialog files;
    ui::TProgramState state;
    ui::TServices services{&clock, &timer, exe,    [] { return platform::regionalTimeSeparator(); },
                           &sound, &help,  &files, {}};

    std::unique_ptr<ui::AboutBox> aboutBox;
    services.showAbout = [&aboutBox] {
        if (!aboutBox) aboutBox = std::make_unique<ui::AboutBox>();
        aboutBox->exec();
    };
    ui::StripModel model(services, state);
    if (const std::optional<int> status = ui::loadPresetAtStart(model, commandLine)) return *status;
    ui::StripWindow strip(model, services);
    if (endRequested) {
        strip.saveForSessionEnd();
        return 0;
    }
    made = &strip;
    helpEngine.keepInSight([&strip] {
        const QRect outer = strip.frameGeometry();
        const QRect client = strip.geometry();
        return platform::TAssistantHelp::InSight{
            outer,
            {client.left() - outer.left(), client.top() - outer.top(),
             outer.right() - client.right(), outer.bottom() - client.bottom()},
            strip.screen()->availableGeometry()};
    });
    strip.onClosed = [] { QCoreApplication::quit(); };
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &strip,
                     [&strip] { strip.saveForSessionEnd(); });
    ui::RemoteControl remote(model);
    ui::NetworkView network(model);
    strip.addNetworkView(network);
    remote.setNetworkView(&network);
    std::unique_ptr<ui::LauncherEntry> launcher;
    std::unique_ptr<ui::Notifier> notifier;
    strip.show();
    ui::giveIconAfterFirstFrame(strip);
    // The bus after the window is up, so that it never holds up the first sight of it.
    QTimer::singleShot(0, &strip, [&] {
        if (!remote.publish(stripName).isEmpty()) {
            launcher = std::make_unique<ui::LauncherEntry>(model);
            notifier = std::make_unique<ui::Notifier>(model);
        }
        network.restore();
        ui::runCommand(remote, command, commandLine.arguments);
    });
    return QApplication::exec();
}
