#include <QIcon>

#include "platform/Clock.h"
#include "platform/ExePath.h"
#include "platform/TickTimer.h"
#include "platform/TimeSeparator.h"
#include "ui/Application.h"
#include "ui/ErrorBox.h"
#include "ui/Fonts.h"
#include "ui/Unit1.h"

int main(int argc, char** argv) {
    // Qt's own arguments are accepted; the program itself reads no command line.
    ui::TApplication app(argc, argv);
    ui::setApplicationTitle(QStringLiteral("Tocalet"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tocalet-32.png")));
    ui::installFontSubstitutions();

    platform::BootClock clock;
    platform::QtTickTimer timer;
    ui::TProgramState state;
    ui::TServices services{&clock, &timer, platform::executablePath(),
                           [] { return platform::regionalTimeSeparator(); }};

    ui::TForm1 form1(services, state);
    form1.show();
    return QApplication::exec();
}
