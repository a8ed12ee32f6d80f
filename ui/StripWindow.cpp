#include "ui/StripWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/SettingsStorage.h"
#include "ui/AudienceWindow.h"
#include "ui/Colors.h"
#include "ui/ErrorBox.h"
#include "ui/Fonts.h"
#include "ui/Help.h"
#include "ui/KeyboardMenu.h"
#include "ui/KindLabel.h"
#include "ui/MessageDialog.h"
#include "ui/NetworkView.h"
#include "ui/NetworkViewDialog.h"
#include "ui/OptionsDialog.h"
#include "ui/PresetMenu.h"
#include "ui/ScreenMenu.h"
#include "ui/StripPlace.h"
#include "ui/SwitchItems.h"

namespace ui {

namespace {

constexpr int kDesignLeft = 945;
constexpr int kDesignTop = 116;
// The frame the design's outer sizes and limits were made for: openbox's.
constexpr QMargins kDesignFrame(1, 20, 1, 5);

QString captionOf(StripModel::CountKind kind) {
    switch (kind) {
        case StripModel::CountKind::Remaining:
            return QStringLiteral("残り時間");
        case StripModel::CountKind::Overtime:
            return QStringLiteral("超過時間");
        case StripModel::CountKind::Count:
            break;
    }
    return QStringLiteral("経過時間");
}

}  // namespace

StripWindow::StripWindow(StripModel& model, TServices services, QWidget* parent)
    : QWidget(parent), model_(model), services_(std::move(services)) {
    ui.setupUi(this);
    marks_ = TMarkRow({ui.Label0, ui.Label1, ui.Label2, ui.Label3});
    // The layout file holds the design's outer size as the form's size.
    const QSize designOuter = size();
    setObjectName(QStringLiteral("Form1"));
    ui.laCounter->holdMeasuring(true);
    setFont(designFont(12));
    ui.laCounter->setFont(designFont(24));
    look_ = new TFlashLook(*this, {ui.ButtonStart, ui.ButtonReset, ui.ProgressBar0});
    kindLabel_ = new TKindLabel(this);
    alarms_.emplace(*this, *ui.ProgressBar0, *ui.laCounter);

    // The separators have no names in the layout file; give them theirs.
    int separator = 0;
    const QList<QAction*> items = ui.pum->actions();
    for (QAction* item : items) {
        if (item->isSeparator()) item->setObjectName(QStringLiteral("N%1").arg(++separator));
    }

    frame_ = new platform::TOuterFrame(*this, QSize(60, 50), 80, kDesignFrame);
    frame_->setOuterPosition(kDesignLeft, kDesignTop);
    frame_->setOuterSize(designOuter.width(), designOuter.height());
    frame_->onOuterResize = [this] { guarded([this] { layoutMarks(); }); };

    connect(ui.ButtonStart, &QPushButton::clicked, this,
            [this] { guarded([this] { onStartClicked(); }); });
    connect(ui.ButtonReset, &QPushButton::clicked, this,
            [this] { guarded([this] { onResetClicked(); }); });
    connectMenu(ui.Start1, &StripWindow::onStartClicked);
    connectMenu(ui.Option, &StripWindow::showOptions);
    connectMenu(ui.StayOnTop, &StripWindow::onStayOnTopTriggered);
    connectMenu(ui.pumBsNone, &StripWindow::onSmallTitleBarTriggered);
    connectMenu(ui.About1, &StripWindow::onAboutTriggered);
    connectMenu(ui.Contents1, &StripWindow::onHelpContentsTriggered);
    connectMenu(ui.SearchforHelpOn1, &StripWindow::onHelpSearchTriggered);
    switches_ = new TSwitchItems(model_, ui.Notify1, ui.Remaining1, ui.LongCount1, this);
    connectMenu(ui.Audience1, &StripWindow::toggleAudience);
    audienceScreens_ = new TScreenMenu(QStringLiteral("大きな表示の画面(&D)"), ui.Extend1);
    audienceScreens_->current = [this] { return audienceScreen(); };
    audienceScreens_->onChosen = [this](QScreen* s) { onAudienceScreenChosen(s); };
    ui.Extend1->addMenu(audienceScreens_);
    presets_ = new TPresetMenu(model_, *ui.Extend1, *this);
    audienceItems_ = new TAudienceItemsMenu(
        *ui.Extend1, model_, [this] { return audience_.get(); }, this);
    messageItem_ = ui.Extend1->addAction(QStringLiteral("メッセージ(&M)..."));
    messageItem_->setObjectName(QStringLiteral("Message1"));
    connectMenu(messageItem_, &StripWindow::showMessageDialog);
    connect(ui.Exit1, &QAction::triggered, this, &QWidget::close);
    connectModel();

    guarded([this] { restoreSettings(); });
}

void StripWindow::addNetworkView(NetworkView& view) {
    const QList<QAction*> items = ui.Extend1->actions();
    const qsizetype at = items.indexOf(messageItem_);
    networkViewItem_ = new QAction(QStringLiteral("ネットワーク表示(&W)"), ui.Extend1);
    networkViewItem_->setObjectName(QStringLiteral("NetworkView1"));
    networkViewItem_->setCheckable(true);
    networkViewItem_->setChecked(view.isOn());
    ui.Extend1->insertAction(items.value(at + 1), networkViewItem_);
    networkAddressesItem_ =
        new QAction(QStringLiteral("ネットワーク表示の接続先(&A)..."), ui.Extend1);
    networkAddressesItem_->setObjectName(QStringLiteral("NetworkViewAddresses1"));
    networkAddressesItem_->setEnabled(view.isOn());
    ui.Extend1->insertAction(items.value(at + 1), networkAddressesItem_);
    connect(networkViewItem_, &QAction::triggered, this, [this, &view] {
        networkViewItem_->setChecked(view.isOn());
        guarded([&view] { view.setOn(!view.isOn()); });
        // Turned on here, the chair is shown at once where to point the phone.
        if (view.isOn()) guarded([this, &view] { showNetworkViewDialog(view); });
    });
    connect(networkAddressesItem_, &QAction::triggered, this,
            [this, &view] { guarded([this, &view] { showNetworkViewDialog(view); }); });
    connect(&view, &NetworkView::changed, networkViewItem_, [this, &view] {
        networkViewItem_->setChecked(view.isOn());
        networkAddressesItem_->setEnabled(view.isOn());
    });
}

void StripWindow::showNetworkViewDialog(NetworkView& view) {
    if (!networkDialog_) {
        networkDialog_ = new NetworkViewDialog(view, this);
        networkDialog_->setAttribute(Qt::WA_DeleteOnClose);
    }
    networkDialog_->show();
    networkDialog_->raise();
    networkDialog_->activateWindow();
}

StripWindow::~StripWindow() {
    // The frame still sees events while the window part is taken down, after this body.
    frame_->onOuterResize = nullptr;
    if (services_.help) guarded([this] { services_.help->HelpCommand(THelpCommand::Quit, 0); });
}

void StripWindow::connectMenu(QAction* item, void (StripWindow::*handler)()) {
    // The check items do not check themselves: their handlers set the marks.
    connect(item, &QAction::triggered, this, [this, item, handler] {
        if (item->isCheckable()) item->setChecked(!item->isChecked());
        guarded([this, handler] { (this->*handler)(); });
    });
}

void StripWindow::connectModel() {
    connect(&model_, &StripModel::countChanged, this, &StripWindow::onCountChanged);
    connect(&model_, &StripModel::barChanged, this, &StripWindow::onBarChanged);
    connect(&model_, &StripModel::flashChanged, this, &StripWindow::onFlashChanged);
    connect(&model_, &StripModel::alarmFired, this,
            [this](int, const QString& text) { onAlarmFired(text); });
    connect(&model_, &StripModel::runningChanged, this, &StripWindow::onRunningChanged);
    connect(&model_, &StripModel::alarmsChanged, this, &StripWindow::onAlarmsChanged);
    connect(&model_, &StripModel::backgroundChanged, this,
            [this] { look_->setBackground(model_.background()); });
    connect(&model_, &StripModel::optionsRequested, this,
            [this] { guarded([this] { showOptions(); }); });
    connect(&model_, &StripModel::audienceRequested, this,
            [this] { guarded([this] { showAudience(); }); });
    connect(&model_, &StripModel::stripRequested, this, &StripWindow::raiseWindow);
    // A Reset answers the alarm: from then on the counter is named by the count it shows.
    connect(&model_, &StripModel::resetDone, this, [this] { alarms_->answered(); });
}

void StripWindow::restoreSettings() {
    frame_->setOuterPosition(100, frame_->outer().top());
    if (services_.regionalTimeSeparator)
        model_.setSeparator(core::counterSeparator(services_.regionalTimeSeparator()));
    model_.loadAlarms();
    switches_->showModel();

    // Each value defaults to what the window has, so a missing key keeps what the earlier steps
    // set. No value read moves another, so they are applied together.
    settings::TWindowSettings current =
        currentPlace(*frame_, ui.StayOnTop->isChecked(), ui.pumBsNone->isChecked());
    current.Color = clBtnFace;
    const settings::TWindowSettings stored =
        settings::readWindow(platform::openSettings(model_.settingsPath()), current);
    model_.setBackground(colorFromValue(stored.Color, QApplication::palette(this)));
    look_->setBackground(model_.background());
    ui.StayOnTop->setChecked(stored.StayOnTop);
    ui.pumBsNone->setChecked(stored.pumBsNone);
    // The frame first, then the place and size that are to hold with it. The title bar, taken
    // as the design's, and the buttons below it are what must show.
    applyWindowStyle();
    restorePlace(
        *frame_, stored,
        kDesignFrame.top() + 1 +
            std::max(ui.ButtonStart->geometry().bottom(), ui.ButtonReset->geometry().bottom()));
    onCountChanged();
    onBarChanged();
}

void StripWindow::saveSettings() {
    const settings::TWindowSettings place =
        currentPlace(*frame_, ui.StayOnTop->isChecked(), ui.pumBsNone->isChecked());
    platform::changeSettings(model_.settingsPath(), [&](settings::TSettingsFile& ini) {
        settings::writeWindow(ini, place);
        if (audience_) audience_->store(ini);
    });
}

void StripWindow::saveForSessionEnd() {
    savedForSessionEnd_ = true;
    try {
        saveSettings();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Tocalet: %s\n", e.what());
    }
}

void StripWindow::setVisible(bool visible) {
    QWidget::setVisible(visible);
    if (visible && !textsMeasured_) measureTexts();
}

void StripWindow::measureTexts() {
    textsMeasured_ = true;
    marks_.measure();
    ui.laCounter->holdMeasuring(false);
    kindLabel_->adjustSize();
    kindLabel_->follow(ui.laCounter->geometry());
    layoutMarks();
}

void StripWindow::layoutMarks() {
    marks_.layOut(model_.alarms(), *ui.ProgressBar0, frame_->outer().width(), width());
}

void StripWindow::onAlarmsChanged() {
    marks_.setTexts(model_.alarms());
    layoutMarks();
    onBarChanged();
}

void StripWindow::onCountChanged() {
    const StripModel::CountKind kind = model_.kind();
    const std::optional<QColor> color = kind == StripModel::CountKind::Overtime
                                            ? std::optional(overtimeColor(model_.background()))
                                            : std::nullopt;
    ui.laCounter->setTextColor(color);
    ui.laCounter->setCaption(captionOf(kind));
    const bool shown = ui.laCounter->setCount(model_.text());
    kindLabel_->showWord(kindWord(kind), color, ui.laCounter->geometry());
    // Every other tick shows the same second: nothing to tell the window manager or a reader.
    if (!shown) return;
    const QString caption = model_.text() + QStringLiteral(" - Tocalet");
    setApplicationTitle(caption);
    setWindowTitle(caption);
}

void StripWindow::onBarChanged() {
    ui.ProgressBar0->showProgress(model_.bar().Position, model_.bar().Maximum, model_.barColor());
}

void StripWindow::onFlashChanged() {
    look_->setInverted(model_.inverted());
    if (!model_.flashing()) alarms_->answered();
}

void StripWindow::onAlarmFired(const QString& text) {
    QApplication::alert(this);
    alarms_->announce(text);
}

void StripWindow::onRunningChanged(bool running) {
    ui.ButtonStart->setText(running ? QStringLiteral("Stop") : QStringLiteral("Start"));
    ui.ButtonReset->setText(running ? QStringLiteral("ReStart") : QStringLiteral("Reset"));
    // Stopped, the strip no longer signals the alarm: the counter is named by what it shows.
    if (!running) alarms_->answered();
}

void StripWindow::onStartClicked() { model_.startStop(); }

void StripWindow::onResetClicked() { model_.reset(); }

void StripWindow::showOptions() {
    int result = 0;
    {
        // Destroyed whatever happens, also when showing it failed.
        OptionsDialog dialog(services_, model_.state(), this);
        result = dialog.exec();
    }
    if (result != OptionsDialog::mrOk) return;
    model_.loadAlarms();
    repaint();
}

void StripWindow::showMessageDialog() {
    MessageDialog dialog(model_, this);
    dialog.exec();
}

void StripWindow::onAboutTriggered() {
    if (services_.showAbout) services_.showAbout();
}

void StripWindow::applyWindowStyle() {
    style_.apply(ui.StayOnTop->isChecked(), ui.pumBsNone->isChecked());
}

void StripWindow::onStayOnTopTriggered() {
    ui.StayOnTop->setChecked(!ui.StayOnTop->isChecked());
    applyWindowStyle();
}

void StripWindow::onSmallTitleBarTriggered() {
    ui.pumBsNone->setChecked(!ui.pumBsNone->isChecked());
    applyWindowStyle();
}

void StripWindow::toggleAudience() {
    if (audience_)
        audience_->close();
    else
        showAudience();
}

void StripWindow::showAudience() {
    if (audience_) {
        audience_->raise();
        audience_->activateWindow();
        return;
    }
    audience_ = std::make_unique<AudienceWindow>(model_);
    audience_->onPlacementChanged = [this] { keepAboveAudience(); };
    audience_->onClosed = [this] {
        ui.Audience1->setChecked(false);
        aboveAudience_.set(false);
        // It is closing from its own event handler: it goes once that has returned, or with the
        // strip if that goes first.
        closedAudience_ = std::move(audience_);
        QTimer::singleShot(0, this, [this] { closedAudience_.reset(); });
    };
    ui.Audience1->setChecked(true);
    // Opened at the start the strip has no frame yet: the frame it is laid out for stands in.
    const QMargins frame = frame_->margins();
    audience_->open(screen(), frame.isNull() ? kDesignFrame : frame);
}

QScreen* StripWindow::audienceScreen() const {
    if (audience_) return audience_->screen();
    QScreen* stored = nullptr;
    guarded([&] {
        stored = screenForKey(QString::fromStdString(
            settings::readAudience(platform::openSettings(model_.settingsPath()), {}).Screen));
    });
    return stored ? stored : screen();
}

void StripWindow::onAudienceScreenChosen(QScreen* target) {
    if (audience_)
        audience_->chooseScreen(target);
    else
        AudienceWindow::rememberScreen(model_, *target);
}

void StripWindow::keepAboveAudience() {
    const bool covered = audience_ && audience_->isFullScreen() && audience_->screen() == screen();
    if (covered == aboveAudience_.active()) return;
    aboveAudience_.set(covered);
    if (covered) raise();
}

void StripWindow::raiseWindow() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void StripWindow::onHelpContentsTriggered() {
    if (services_.help) services_.help->HelpCommand(THelpCommand::Finder, 0);
}

void StripWindow::onHelpSearchTriggered() {
    if (services_.help) services_.help->HelpCommand(THelpCommand::Key, 0);
}

void StripWindow::contextMenuEvent(QContextMenuEvent* event) {
    ui.pum->popup(event->reason() == QContextMenuEvent::Keyboard ? keyboardMenuPosition(*this)
                                                                 : event->globalPos());
    event->accept();
}

void StripWindow::keyPressEvent(QKeyEvent* event) {
    if (!handleMenuKeys(*this, *ui.pum, *event)) QWidget::keyPressEvent(event);
}

void StripWindow::closeEvent(QCloseEvent* event) {
    // A failed save is shown, and the window closes all the same: otherwise a read-only
    // settings file would make the program impossible to end. After the session-end save the
    // session is ending: a box now would hold it up, and a second save would only fail again.
    if (!savedForSessionEnd_) guarded([this] { saveSettings(); });
    event->accept();
    if (onClosed) onClosed();
}

void StripWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange && services_.regionalTimeSeparator)
        model_.setSeparator(core::counterSeparator(services_.regionalTimeSeparator()));
    QWidget::changeEvent(event);
}

}  // namespace ui
