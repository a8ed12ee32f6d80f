// The floor that the program's figures are compared with: the least a Qt Widgets window of the
// same outer size can do to show a count that changes every 500 ms.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("00:00"));
    label.setWindowTitle(QStringLiteral("floor"));
    // Client size: openbox's frame adds 2 x 25, which makes the program's outer 235 x 80.
    label.resize(233, 55);

    QElapsedTimer clock;
    clock.start();
    QTimer timer;
    // The program's tick timer is precise too; a coarse one would flatter the floor.
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(500);
    QObject::connect(&timer, &QTimer::timeout, &label, [&] {
        const qint64 s = clock.elapsed() / 1000;
        label.setText(QStringLiteral("%1:%2")
                          .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                          .arg(s % 60, 2, 10, QLatin1Char('0')));
    });
    timer.start();
    label.show();
    return QApplication::exec();
}
