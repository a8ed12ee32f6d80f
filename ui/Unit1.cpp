#include "ui/Unit1.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "core/Contrast.h"
#include "core/MarkLayout.h"
#include "core/Remaining.h"
#include "platform/SettingsLocation.h"
#include "platform/SettingsStorage.h"
#include "settings/TocaletSettings.h"
#include "ui/AudienceWindow.h"
#include "ui/Colors.h"
#include "ui/ErrorBox.h"
#include "ui/Fonts.h"
#include "ui/Help.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

namespace ui {

namespace {

constexpr int kDesignLeft = 945;
constexpr int kDesignTop = 116;
// The frame the design's outer sizes and limits were made for: openbox's.
constexpr QMargins kDesignFrame(1, 20, 1, 5);
constexpr char kTimerError[] = "タイマーを取得できません";

// A menu opened from the keyboard appears at the middle of the focused control, where Qt puts
// it for the Menu key, or at the window's top-left corner when no control has the focus.
QPoint keyboardMenuPosition(const QWidget& window) {
    const QWidget* focus = window.focusWidget();
    if (focus && focus != &window && focus->isVisible())
        return focus->mapToGlobal(focus->rect().center());
    return window.mapToGlobal(QPoint(0, 0));
}

// An alert is what a screen reader announces at once; it carries no text of its own, so the
// widget's description holds the text first.
void announce(QWidget* widget, const QString& text) {
    widget->setAccessibleDescription(text);
    QAccessibleEvent alert(widget, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

}  // namespace

TForm1::TForm1(TServices services, TProgramState& state, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), state_(state) {
    ui.setupUi(this);
    // The layout file holds the design's outer size as the form's size.
    const QSize designOuter = size();
    setObjectName(QStringLiteral("Form1"));
    ui.laCounter->holdMeasuring(true);
    setFont(designFont(12));
    ui.laCounter->setFont(designFont(24));
    look_ = new TFlashLook(*this, {ui.ButtonStart, ui.ButtonReset, ui.ProgressBar0});

    // The separators have no names in the layout file; give them theirs.
    int separator = 0;
    const QList<QAction*> items = ui.pum->actions();
    for (QAction* item : items) {
        if (item->isSeparator()) item->setObjectName(QStringLiteral("N%1").arg(++separator));
    }

    frame_ = new platform::TOuterFrame(*this, QSize(60, 50), 80, kDesignFrame);
    frame_->setOuterPosition(kDesignLeft, kDesignTop);
    frame_->setOuterSize(designOuter.width(), designOuter.height());
    frame_->onOuterResize = [this] { guarded([this] { FormResize(); }); };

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
    connectMenu(ui.Notify1, &TForm1::Notify1Click);
    connectMenu(ui.Remaining1, &TForm1::Remaining1Click);
    connectMenu(ui.LongCount1, &TForm1::LongCount1Click);
    connectMenu(ui.Audience1, &TForm1::Audience1Click);
    connectMenu(ui.Exit1, &TForm1::Exit1Click);

    guarded([this] { FormCreate(); });
}

TForm1::~TForm1() {
    // The timer outlives the window, and the frame still sees events while the window part is
    // taken down, after this body.
    services_.timer->setHandler({});
    frame_->onOuterResize = nullptr;
    guarded([this] { FormDestroy(); });
}

void TForm1::sendHelp(THelpCommand command, std::uint32_t data) {
    if (!services_.help) return;
    services_.help->HelpFile = platform::helpFilePathFor(services_.exePath);
    services_.help->HelpCommand(command, data);
}

void TForm1::connectMenu(QAction* item, void (TForm1::*handler)()) {
    // The check items do not check themselves: their handlers set the marks.
    connect(item, &QAction::triggered, this, [this, item, handler] {
        if (item->isCheckable()) item->setChecked(!item->isChecked());
        guarded([this, handler] { (this->*handler)(); });
    });
}

std::string TForm1::settingsPath() const {
    return platform::settingsFilePathFor(services_.exePath);
}

void TForm1::FormCreate() {
    frame_->setOuterPosition(100, frame_->outer().top());
    if (services_.regionalTimeSeparator)
        state_.separator = core::counterSeparator(services_.regionalTimeSeparator());
    LoadAlarms();

    {
        // Each value defaults to what the window has, so a missing key keeps what the earlier
        // steps set. No value read moves another, so they are applied together.
        const settings::TSettingsFile ini = platform::openSettings(settingsPath());
        const QRect r = frame_->outer();
        const settings::TWindowSettings stored =
            settings::readWindow(ini, {.Left = r.left(),
                                       .Top = r.top(),
                                       .Width = r.width(),
                                       .Height = r.height(),
                                       .Color = clBtnFace,
                                       .StayOnTop = ui.StayOnTop->isChecked(),
                                       .pumBsNone = ui.pumBsNone->isChecked()});
        background_ = colorFromValue(stored.Color, QApplication::palette(this));
        look_->setBackground(background_);
        ui.StayOnTop->setChecked(stored.StayOnTop);
        ui.pumBsNone->setChecked(stored.pumBsNone);
        // The frame first, then the place and size that are to hold with it.
        ApplyWindowStyle();
        // The size first: the window's own size is sane whatever the place stored.
        frame_->setOuterSize(stored.Width, stored.Height);
        const std::optional<QRect> onScreen = placeOnScreen(QPoint(stored.Left, stored.Top));
        if (onScreen) {
            frame_->setOuterPosition(onScreen->left(), onScreen->top());
            frame_->setOuterSize(onScreen->width(), stored.Height);
        } else {
            frame_->setOuterPosition(stored.Left, stored.Top);
        }
    }

    UpdateCounter();
    state_.stopwatch.BarColor = core::clNavy;
    showBar();
}

std::optional<QRect> TForm1::placeOnScreen(QPoint storedPlace) const {
    // The title bar, taken as the design's, and the buttons below it are what must show.
    const int handle =
        kDesignFrame.top() +
        std::max(ui.ButtonStart->geometry().bottom(), ui.ButtonReset->geometry().bottom()) + 1;
    QList<QRect> areas;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* screen : screens) areas << screen->availableGeometry();
    return platform::placeOnScreens(storedPlace, frame_->outer().size(), handle, areas);
}

void TForm1::LoadAlarms() {
    core::TAlarmSchedule& a = state_.alarms;
    {
        const settings::TSettingsFile ini = platform::openSettings(settingsPath());
        a.Alarms = settings::readAlarms(ini, a.Alarms);
        a.SoundFile = settings::readSound(ini, a.SoundFile);
        for (int n = 0; n < core::kSlots; ++n) a.Bells[n] = settings::readBells(ini, n);
        ui.Notify1->setChecked(settings::readNotify(ini));
        ui.Remaining1->setChecked(settings::readRemaining(ini));
        a.LongCount = settings::readLongCount(ini);
        ui.LongCount1->setChecked(a.LongCount);
    }
    a.updateTexts();
    QLabel* marks[] = {ui.Label0, ui.Label1, ui.Label2, ui.Label3};
    for (int n = 0; n < core::kSlots; ++n) {
        marks[n]->setText(QString::fromStdString(a.markText(n)));
        marks[n]->setAccessibleName(
            QStringLiteral("時間%1 %2").arg(n + 1).arg(marks[n]->text()).trimmed());
        if (textsMeasured_) marks[n]->adjustSize();
    }
    a.updateBar();
    showBar();
}

void TForm1::FormCloseQuery() {
    const QRect r = frame_->outer();
    const std::string path = settingsPath();
    settings::TSettingsFile ini = platform::openSettings(path);
    settings::writeWindow(ini, {.Left = r.left(),
                                .Top = r.top(),
                                .Width = r.width(),
                                .Height = r.height(),
                                .StayOnTop = ui.StayOnTop->isChecked(),
                                .pumBsNone = ui.pumBsNone->isChecked()});
    if (audience_) audience_->store(ini);
    platform::ensureParentFolder(path);
    platform::saveSettings(ini);
}

void TForm1::SaveForSessionEnd() {
    savedForSessionEnd_ = true;
    try {
        FormCloseQuery();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Tocalet: %s\n", e.what());
    }
}

void TForm1::setVisible(bool visible) {
    QWidget::setVisible(visible);
    if (visible && !textsMeasured_) measureTexts();
}

void TForm1::measureTexts() {
    textsMeasured_ = true;
    for (QLabel* mark : {ui.Label0, ui.Label1, ui.Label2, ui.Label3}) mark->adjustSize();
    ui.laCounter->holdMeasuring(false);
    FormResize();
}

void TForm1::FormDestroy() { sendHelp(THelpCommand::Quit, 0); }

void TForm1::FormResize() {
    const std::int32_t S = state_.alarms.scheduleSpan();
    QProgressBar* bar = ui.ProgressBar0;
    bar->resize(core::barWidth(frame_->outer().width(), bar->x()), bar->height());
    QLabel* marks[] = {ui.Label0, ui.Label1, ui.Label2, ui.Label3};
    for (int i = 0; i < core::kSlots; ++i) {
        const std::int32_t t = core::alarmSeconds(state_.alarms.Alarms[i]);
        marks[i]->move(core::markLeft(bar->x(), bar->width(), marks[i]->width(), t, S),
                       marks[i]->y());
    }
}

void TForm1::UpdateCounter() {
    const QString t = QString::fromStdString(countText());
    // Every other tick shows the same second: nothing to tell the window manager or a reader.
    if (!ui.laCounter->setCount(t)) return;
    const QString caption = t + QStringLiteral(" - Tocalet");
    setApplicationTitle(caption);
    setWindowTitle(caption);
    tellWatchers([](IStripWatcher& w) { w.countShown(); });
}

std::string TForm1::countText() {
    if (ui.Remaining1->isChecked()) {
        if (const auto target = core::remainingTarget(state_.alarms)) {
            core::TRemainingText r =
                core::remainingText(core::shownSeconds(state_.stopwatch.Elapsed), target->seconds,
                                    state_.separator, state_.alarms.LongCount);
            showOvertime(r.over ? std::optional<int>(target->slot) : std::nullopt);
            ui.laCounter->setCaption(r.over ? QStringLiteral("超過時間")
                                            : QStringLiteral("残り時間"));
            return std::move(r.text);
        }
    }
    showOvertime(std::nullopt);
    ui.laCounter->setCaption(QStringLiteral("経過時間"));
    if (state_.alarms.LongCount)
        return core::longCounterText(state_.stopwatch.Elapsed, state_.separator);
    return core::counterText(state_.stopwatch.Elapsed, state_.separator);
}

void TForm1::showOvertime(std::optional<int> slot) {
    if (slot == overtimeSlot_) return;
    overtimeSlot_ = slot;
    if (!slot) {
        // Back to the window's palette, flash included.
        ui.laCounter->setPalette(QPalette());
        return;
    }
    // Only the text's colour is its own: the background still comes from the window. The slot's
    // colour as it is can all but vanish on the window (lime, yellow on light grey): the same
    // hue is made just dark or light enough to read, as large text needs (3:1).
    QPalette p;
    const core::Color back = bgrValue(p.color(QPalette::Window));
    p.setColor(QPalette::WindowText,
               bgrColor(core::legibleOn(core::kSlotColors[*slot], back, 3.0)));
    ui.laCounter->setPalette(p);
}

void TForm1::showBar() {
    const core::TBar& b = state_.alarms.Bar;
    TProgressBar* bar = ui.ProgressBar0;
    // The position goes in before a lower maximum and after a higher one: out of its range, Qt
    // would reset the bar and repaint it at once.
    if (b.Maximum < bar->maximum()) {
        bar->setValue(b.Position);
        bar->setMaximum(b.Maximum);
    } else {
        bar->setMaximum(b.Maximum);
        bar->setValue(b.Position);
    }
    bar->setBarColor(bgrColor(state_.stopwatch.BarColor));
}

void TForm1::enableTimer() {
    if (!services_.timer->start()) throw std::runtime_error(kTimerError);
}

void TForm1::ButtonStartClick() {
    if (running()) {
        services_.timer->stop();
        ui.ButtonStart->setText(QStringLiteral("Start"));
        ui.ButtonReset->setText(QStringLiteral("Reset"));
        // A stopped strip never stays inverted; the flash sequence goes on from where it stood
        // at the next Start.
        look_->showNormal();
        tellWatchers([](IStripWatcher& w) { w.runningChanged(); });
        return;
    }
    state_.stopwatch.start(services_.clock->now());
    enableTimer();
    ui.ButtonStart->setText(QStringLiteral("Stop"));
    ui.ButtonReset->setText(QStringLiteral("ReStart"));
    tellWatchers([](IStripWatcher& w) { w.runningChanged(); });
}

void TForm1::ButtonResetClick() {
    const bool wasRunning = running();
    if (wasRunning) {
        services_.timer->stop();
        state_.stopwatch.resetRunning(services_.clock->now());
    } else {
        state_.stopwatch.resetStopped();
    }
    state_.alarms.resetBar();
    tellWatchers([](IStripWatcher& w) { w.resetDone(); });
    UpdateCounter();
    showBar();
    tellWatchers([](IStripWatcher& w) { w.barShown(); });
    if (wasRunning && !services_.timer->start()) {
        // The timer is gone, so the stopwatch has stopped: the captions must not say otherwise.
        ui.ButtonStart->setText(QStringLiteral("Start"));
        ui.ButtonReset->setText(QStringLiteral("Reset"));
        tellWatchers([](IStripWatcher& w) { w.runningChanged(); });
        throw std::runtime_error(kTimerError);
    }
}

void TForm1::TimerTimer() {
    state_.stopwatch.tick(services_.clock->now());
    UpdateCounter();

    // Alarms compare against the count written with ":", whatever the regional separator.
    const core::TickOutcome out =
        state_.alarms.tick(state_.stopwatch.Elapsed, state_.stopwatch.BarColor);
    showBar();
    if (out.fired) {
        if (out.ring && services_.sound)
            services_.sound->play(state_.alarms.SoundFile, state_.alarms.Bells[*out.fired]);
        QApplication::alert(this);
        const QString text = QString::fromStdString(state_.alarms.AlarmTexts[*out.fired]);
        announce(ui.ProgressBar0, text);
        ui.laCounter->setAlert(text);
        lastAlarm_ = *out.fired;
        tellWatchers([&out](IStripWatcher& w) { w.alarmFired(*out.fired, out.ring); });
    }
    if (out.invert) look_->invert(out.flashEnds);
    if (out.flashEnds) ui.laCounter->setAlert({});
    tellWatchers([](IStripWatcher& w) { w.barShown(); });
}

void TForm1::OptionClick() {
    int result = 0;
    {
        // Destroyed whatever happens, also when showing it failed.
        TForm2 Form2(services_, state_, this);
        result = Form2.exec();
    }
    if (result != TForm2::mrOk) return;
    LoadAlarms();
    // New alarms move the time that remains.
    UpdateCounter();
    FormResize();
    repaint();
}

void TForm1::About1Click() {
    if (services_.showAbout) services_.showAbout();
}

void TForm1::Exit1Click() { close(); }

void TForm1::ApplyWindowStyle() {
    style_.apply(ui.StayOnTop->isChecked(), ui.pumBsNone->isChecked());
}

void TForm1::StayOnTopClick() {
    ui.StayOnTop->setChecked(!ui.StayOnTop->isChecked());
    ApplyWindowStyle();
}

void TForm1::pumBsNoneClick() {
    ui.pumBsNone->setChecked(!ui.pumBsNone->isChecked());
    ApplyWindowStyle();
}

void TForm1::saveOption(QAction* item, void (*write)(settings::TSettingsFile&, bool)) {
    // The key goes into the file only here, so a file whose user never set it keeps its bytes;
    // the mark changes once the file holds it.
    const bool on = !item->isChecked();
    const std::string path = settingsPath();
    settings::TSettingsFile ini = platform::openSettings(path);
    write(ini, on);
    platform::ensureParentFolder(path);
    platform::saveSettings(ini);
    item->setChecked(on);
}

void TForm1::Notify1Click() { saveOption(ui.Notify1, settings::writeNotify); }

void TForm1::Remaining1Click() {
    saveOption(ui.Remaining1, settings::writeRemaining);
    UpdateCounter();
}

void TForm1::LongCount1Click() {
    saveOption(ui.LongCount1, settings::writeLongCount);
    state_.alarms.LongCount = ui.LongCount1->isChecked();
    UpdateCounter();
}

void TForm1::Audience1Click() {
    if (audience_)
        audience_->close();
    else
        ShowAudience();
}

void TForm1::ShowAudience() {
    if (audience_) {
        audience_->raise();
        audience_->activateWindow();
        return;
    }
    audience_ = std::make_unique<TAudienceWindow>(*this);
    audience_->onClosed = [this] {
        ui.Audience1->setChecked(false);
        // It is closing from its own event handler: it goes once that has returned, or with the
        // strip if that goes first.
        closedAudience_ = std::move(audience_);
        QTimer::singleShot(0, this, [this] { closedAudience_.reset(); });
    };
    ui.Audience1->setChecked(true);
    audience_->open();
}

void TForm1::RaiseWindow() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

std::int64_t TForm1::elapsedMs() const {
    return std::llround(state_.stopwatch.Elapsed / core::kMillisecond);
}

double TForm1::barShare() const {
    const core::TBar& b = state_.alarms.Bar;
    return b.Maximum > 0 ? std::clamp(double(b.Position) / b.Maximum, 0.0, 1.0) : 0.0;
}

QString TForm1::alarmText(int slot) const {
    return QString::fromStdString(state_.alarms.AlarmTexts.at(slot));
}

void TForm1::removeWatcher(IStripWatcher* watcher) { std::erase(watchers_, watcher); }

void TForm1::Contents1Click() { sendHelp(THelpCommand::Finder, 0); }

void TForm1::SearchforHelpOn1Click() { sendHelp(THelpCommand::Key, 0); }

void TForm1::contextMenuEvent(QContextMenuEvent* event) {
    ui.pum->popup(event->reason() == QContextMenuEvent::Keyboard ? keyboardMenuPosition(*this)
                                                                 : event->globalPos());
    event->accept();
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    // X11 turns the Menu key into a context-menu event before this key press, which then goes to
    // the open menu; elsewhere, and for Shift+F10 everywhere, the menu opens here.
    if (event->key() == Qt::Key_Menu ||
        (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        ui.pum->popup(keyboardMenuPosition(*this));
        return;
    }
    // The buttons are no default buttons, so Return and Enter at them would do nothing.
    auto* button = qobject_cast<QPushButton*>(focusWidget());
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (button && plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        button->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A failed save is shown, and the window closes all the same: otherwise a read-only
    // settings file would make the program impossible to end. After the session-end save the
    // session is ending: a box now would hold it up, and a second save would only fail again.
    if (!savedForSessionEnd_) guarded([this] { FormCloseQuery(); });
    event->accept();
    if (onClosed) onClosed();
}

void TForm1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange && services_.regionalTimeSeparator) {
        state_.separator = core::counterSeparator(services_.regionalTimeSeparator());
        UpdateCounter();
    }
    QWidget::changeEvent(event);
}

}  // namespace ui
