#include "ui/Unit1.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFont>
#include <QIcon>
#include <QWindow>
#include <stdexcept>

#include "ui/ErrorBox.h"
#include "ui/Fonts.h"

namespace ui {

namespace {

constexpr int kDesignLeft = 945;
constexpr int kDesignTop = 116;
constexpr char kTimerError[] = "タイマーを取得できません";

QString colorSheet(core::Color c) {
    return QStringLiteral("QProgressBar::chunk { background: rgb(%1, %2, %3); }")
        .arg(c & 0xFF)
        .arg((c >> 8) & 0xFF)
        .arg((c >> 16) & 0xFF);
}

}  // namespace

TForm1::TForm1(TServices services, TProgramState& state, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), state_(state) {
    ui.setupUi(this);
    setObjectName(QStringLiteral("Form1"));
    move(kDesignLeft, kDesignTop);
    setWindowIcon(QIcon(QStringLiteral(":/icons/tocalet-16.png")));
    setFont(designFont(12));
    ui.laCounter->setFont(designFont(24));
    for (QLabel* label : {ui.laCounter, ui.Label0, ui.Label1, ui.Label2, ui.Label3})
        label->adjustSize();

    // The separators have no names in the layout file; give them theirs.
    int separator = 0;
    const QList<QAction*> items = ui.pum->actions();
    for (QAction* item : items) {
        if (item->isSeparator()) item->setObjectName(QStringLiteral("N%1").arg(++separator));
    }

    services_.timer->setHandler([this] { guarded([this] { TimerTimer(); }); });
    connect(ui.ButtonStart, &QPushButton::clicked, this,
            [this] { guarded([this] { ButtonStartClick(); }); });
    connect(ui.ButtonReset, &QPushButton::clicked, this,
            [this] { guarded([this] { ButtonResetClick(); }); });
    connectMenu(ui.Start1, &TForm1::ButtonStartClick);
    connectMenu(ui.Option, &TForm1::OptionClick);
    connectMenu(ui.StayOnTop, &TForm1::StayOnTopClick);
    connectMenu(ui.pumBsNone, &TForm1::pumBsNoneClick);
    connectMenu(ui.About1, &TForm1::About1Click);
    connectMenu(ui.Contents1, &TForm1::Contents1Click);
    connectMenu(ui.SearchforHelpOn1, &TForm1::SearchforHelpOn1Click);
    connectMenu(ui.Exit1, &TForm1::Exit1Click);

    guarded([this] { FormCreate(); });
}

TForm1::~TForm1() {
    guarded([this] { FormDestroy(); });
}

void TForm1::connectMenu(QAction* item, void (TForm1::*handler)()) {
    // The check items do not check themselves: their handlers set the marks.
    connect(item, &QAction::triggered, this, [this, item, handler] {
        if (item->isCheckable()) item->setChecked(!item->isChecked());
        guarded([this, handler] { (this->*handler)(); });
    });
}

void TForm1::FormCreate() {
    move(100, y());
    if (services_.regionalTimeSeparator)
        state_.separator = core::counterSeparator(services_.regionalTimeSeparator());
    UpdateCounter();
    state_.stopwatch.BarColor = core::clNavy;
    sendBarColor(state_.stopwatch.BarColor);
}

void TForm1::FormCloseQuery() {}

void TForm1::FormDestroy() {}

void TForm1::UpdateCounter() {
    const QString t =
        QString::fromStdString(core::counterText(state_.stopwatch.Elapsed, state_.separator));
    ui.laCounter->setText(t);
    ui.laCounter->adjustSize();
    const QString caption = t + QStringLiteral(" - Tocalet");
    setApplicationTitle(caption);
    setWindowTitle(caption);
}

void TForm1::sendBarColor(core::Color color) { ui.ProgressBar0->setStyleSheet(colorSheet(color)); }

void TForm1::enableTimer() {
    if (!services_.timer->start()) throw std::runtime_error(kTimerError);
}

void TForm1::ButtonStartClick() {
    if (running()) {
        services_.timer->stop();
        ui.ButtonStart->setText(QStringLiteral("Start"));
        ui.ButtonReset->setText(QStringLiteral("Reset"));
        return;
    }
    state_.stopwatch.start(services_.clock->now());
    enableTimer();
    ui.ButtonStart->setText(QStringLiteral("Stop"));
    ui.ButtonReset->setText(QStringLiteral("ReStart"));
}

void TForm1::ButtonResetClick() {
    const bool wasRunning = running();
    if (wasRunning) {
        services_.timer->stop();
        state_.stopwatch.resetRunning(services_.clock->now());
    } else {
        state_.stopwatch.resetStopped();
    }
    UpdateCounter();
    ui.ProgressBar0->setValue(0);
    state_.stopwatch.BarColor = core::clNavy;
    sendBarColor(state_.stopwatch.BarColor);
    if (wasRunning && !services_.timer->start()) {
        // The timer is gone, so the stopwatch has stopped: the captions must not say otherwise.
        ui.ButtonStart->setText(QStringLiteral("Start"));
        ui.ButtonReset->setText(QStringLiteral("Reset"));
        throw std::runtime_error(kTimerError);
    }
}

void TForm1::TimerTimer() {
    state_.stopwatch.tick(services_.clock->now());
    UpdateCounter();
}

void TForm1::OptionClick() {}

void TForm1::About1Click() {}

void TForm1::Exit1Click() { close(); }

void TForm1::StayOnTopClick() {}

void TForm1::pumBsNoneClick() {}

void TForm1::Contents1Click() {}

void TForm1::SearchforHelpOn1Click() {}

void TForm1::contextMenuEvent(QContextMenuEvent* event) {
    ui.pum->popup(event->globalPos());
    event->accept();
}

void TForm1::closeEvent(QCloseEvent* event) {
    guarded([this] { FormCloseQuery(); });
    event->accept();
}

void TForm1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange && services_.regionalTimeSeparator) {
        state_.separator = core::counterSeparator(services_.regionalTimeSeparator());
        UpdateCounter();
    }
    QWidget::changeEvent(event);
}

}  // namespace ui
