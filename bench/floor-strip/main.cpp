// The plain Qt Widgets way of showing what the strip shows while counting, and nothing else: a
// count in a label, a growing bar and the count in the title, driven by one 500 ms timer. The
// program's CPU while counting is compared with this.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(233, 55);
    QLabel label(QStringLiteral("00:00"), &window);
    QFont font = label.font();
    font.setPixelSize(24);
    label.setFont(font);
    label.adjustSize();
    QProgressBar bar(&window);
    bar.setRange(0, 120);
    bar.setGeometry(0, 28, 210, 13);

    QElapsedTimer clock;
    clock.start();
    int ticks = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(500);
    QObject::connect(&timer, &QTimer::timeout, &window, [&] {
        const qint64 s = clock.elapsed() / 1000;
        const QString count = QStringLiteral("%1:%2")
                                  .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                                  .arg(s % 60, 2, 10, QLatin1Char('0'));
        label.setText(count);
        // Starting over when full keeps the bar growing in every window measured.
        bar.setValue(++ticks % 121);
        window.setWindowTitle(count + QStringLiteral(" - floor"));
    });
    timer.start();
    window.show();
    return QApplication::exec();
}
