#include "ui/StripModel.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "core/Remaining.h"
#include "platform/SettingsLocation.h"
#include "platform/SettingsStorage.h"
#include "settings/TocaletSettings.h"
#include "ui/Colors.h"
#include "ui/ErrorBox.h"

namespace ui {

namespace {

constexpr char kTimerError[] = "タイマーを取得できません";
// Slow enough to read in its lit half, quick enough to catch an eye looking elsewhere.
constexpr int kBlinkMs = 700;

}  // namespace

StripModel::StripModel(TServices services, TProgramState& state, QObject* parent)
    : QObject(parent), services_(std::move(services)), state_(state) {
    services_.timer->setHandler([this] { guarded([this] { onTick(); }); });
    updateCount();
    updateBar();
    blink_.setInterval(kBlinkMs);
    connect(&blink_, &QTimer::timeout, this, [this] {
        messageLit_ = !messageLit_;
        emit messageBlinked();
    });
}

StripModel::~StripModel() {
    // The timer outlives the model.
    services_.timer->setHandler({});
}

QString kindWord(StripModel::CountKind kind) {
    switch (kind) {
        case StripModel::CountKind::Remaining:
            return QStringLiteral("残り");
        case StripModel::CountKind::Overtime:
            return QStringLiteral("超過");
        case StripModel::CountKind::Count:
            break;
    }
    return {};
}

QString cleanMessage(const QString& text) {
    QString flat = text;
    flat.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    flat.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (QChar& c : flat) {
        const bool control = c.category() == QChar::Other_Control ||
                             c.category() == QChar::Other_Format || c == QChar::LineSeparator ||
                             c == QChar::ParagraphSeparator;
        if (control && c != QLatin1Char('\n')) c = QLatin1Char(' ');
    }
    QStringList lines;
    const QStringList parts = flat.split(QLatin1Char('\n'));
    for (const QString& part : parts) {
        const QString line = part.trimmed();
        if (line.isEmpty()) continue;
        if (lines.size() == kMaxMessageLines)
            lines.last() += QLatin1Char(' ') + line;
        else
            lines << line;
    }
    QString cleaned = lines.join(QLatin1Char('\n'));
    if (cleaned.size() > kMaxMessageLength) {
        // Not between the two halves of a surrogate pair.
        int cut = kMaxMessageLength;
        if (cleaned.at(cut).isLowSurrogate()) --cut;
        cleaned.truncate(cut);
    }
    return cleaned;
}

void StripModel::setMessage(const QString& text, bool blink) {
    const QString cleaned = cleanMessage(text);
    blink = blink && !cleaned.isEmpty();
    if (cleaned == message_ && blink == messageBlinks_) return;
    message_ = cleaned;
    messageBlinks_ = blink;
    messageLit_ = true;
    if (blink)
        blink_.start();
    else
        blink_.stop();
    emit messageChanged();
}

bool StripModel::running() const { return services_.timer->isActive(); }

qint64 StripModel::elapsedMs() const {
    return std::llround(state_.stopwatch.Elapsed / core::kMillisecond);
}

double StripModel::barShare() const {
    const core::TBar& b = state_.alarms.Bar;
    return b.Maximum > 0 ? std::clamp(double(b.Position) / b.Maximum, 0.0, 1.0) : 0.0;
}

QColor StripModel::barColor() const { return bgrColor(state_.stopwatch.BarColor); }

void StripModel::setBackground(const QColor& background) {
    if (background == background_) return;
    background_ = background;
    emit backgroundChanged();
}

int StripModel::lastBells() const { return lastAlarm_ < 0 ? 0 : state_.alarms.Bells[lastAlarm_]; }

QString StripModel::alarmText(int slot) const {
    return QString::fromStdString(state_.alarms.AlarmTexts.at(slot));
}

void StripModel::setNotify(bool on) {
    if (on == notify_) return;
    notify_ = on;
    emit optionsChanged();
}

void StripModel::setRemaining(bool on) {
    if (on == remaining_) return;
    remaining_ = on;
    emit optionsChanged();
    if (updateCount()) emit countChanged();
}

void StripModel::setLongCount(bool on) {
    if (on == state_.alarms.LongCount) return;
    state_.alarms.LongCount = on;
    emit optionsChanged();
    if (updateCount()) emit countChanged();
}

void StripModel::setSeparator(std::string separator) {
    state_.separator = std::move(separator);
    if (updateCount()) emit countChanged();
}

std::string StripModel::settingsPath() const {
    return platform::settingsFilePathFor(services_.exePath);
}

void StripModel::loadAlarms() {
    core::TAlarmSchedule& a = state_.alarms;
    const bool wasNotify = notify_, wasRemaining = remaining_, wasLongCount = a.LongCount;
    {
        const settings::TSettingsFile ini = platform::openSettings(settingsPath());
        a.Alarms = settings::readAlarms(ini, a.Alarms);
        a.SoundFile = settings::readSound(ini, a.SoundFile);
        for (int n = 0; n < core::kSlots; ++n) a.Bells[n] = settings::readBells(ini, n);
        notify_ = settings::readSwitch(ini, settings::TSwitch::Notify);
        remaining_ = settings::readSwitch(ini, settings::TSwitch::Remaining);
        a.LongCount = settings::readSwitch(ini, settings::TSwitch::LongCount);
    }
    a.updateTexts();
    a.updateBar();
    if (notify_ != wasNotify || remaining_ != wasRemaining || a.LongCount != wasLongCount)
        emit optionsChanged();
    emit alarmsChanged();
    // New alarms move the time that remains.
    if (updateCount()) emit countChanged();
    if (updateBar()) emit barChanged();
}

std::vector<settings::TPreset> StripModel::presets() const {
    return settings::readPresets(platform::openSettings(settingsPath()));
}

settings::TPreset StripModel::currentSet() const {
    const core::TAlarmSchedule& a = state_.alarms;
    settings::TPreset set;
    set.Alarms = a.Alarms;
    set.Bells = a.Bells;
    set.Sound = a.SoundFile;
    set.Notify = notify_;
    set.Remaining = remaining_;
    set.LongCount = a.LongCount;
    return set;
}

bool StripModel::loadPreset(const std::string& name) {
    const std::vector<settings::TPreset> list = presets();
    const settings::TPreset* preset = settings::findPreset(list, name);
    if (!preset) return false;
    platform::changeSettings(settingsPath(), [preset](settings::TSettingsFile& ini) {
        settings::writePresetSet(ini, *preset);
    });
    loadAlarms();
    return true;
}

bool StripModel::updateCount() {
    QString text;
    CountKind kind = CountKind::Count;
    int overtime = -1;
    const core::TStopwatch& w = state_.stopwatch;
    const std::optional<core::TRemainingTarget> target =
        remaining_ ? core::remainingTarget(state_.alarms) : std::nullopt;
    if (target) {
        core::TRemainingText r = core::remainingText(core::shownSeconds(w.Elapsed), target->seconds,
                                                     state_.separator, state_.alarms.LongCount);
        kind = r.over ? CountKind::Overtime : CountKind::Remaining;
        if (r.over) overtime = target->slot;
        text = QString::fromStdString(r.text);
    } else if (state_.alarms.LongCount) {
        text = QString::fromStdString(core::longCounterText(w.Elapsed, state_.separator));
    } else {
        text = QString::fromStdString(core::counterText(w.Elapsed, state_.separator));
    }
    if (text == text_ && kind == kind_ && overtime == overtimeSlot_) return false;
    text_ = std::move(text);
    kind_ = kind;
    overtimeSlot_ = overtime;
    return true;
}

bool StripModel::updateBar() {
    const core::TBar& b = state_.alarms.Bar;
    const core::Color c = state_.stopwatch.BarColor;
    if (b.Position == shownBar_.Position && b.Maximum == shownBar_.Maximum && c == shownBarColor_)
        return false;
    shownBar_ = b;
    shownBarColor_ = c;
    return true;
}

void StripModel::setRunning(bool running) {
    if (running == running_) return;
    running_ = running;
    emit runningChanged(running);
}

void StripModel::setInverted(bool inverted) {
    if (inverted == inverted_) return;
    inverted_ = inverted;
    emit flashChanged();
}

void StripModel::startStop() {
    if (running()) {
        services_.timer->stop();
        setRunning(false);
        // A stopped strip never stays inverted; the flash sequence goes on from where it stood
        // at the next Start.
        setInverted(false);
        return;
    }
    state_.stopwatch.start(services_.clock->now());
    if (!services_.timer->start()) throw std::runtime_error(kTimerError);
    setRunning(true);
}

void StripModel::reset() {
    const bool wasRunning = running();
    if (wasRunning) {
        services_.timer->stop();
        state_.stopwatch.resetRunning(services_.clock->now());
    } else {
        state_.stopwatch.resetStopped();
    }
    state_.alarms.resetBar();
    emit resetDone();
    if (updateCount()) emit countChanged();
    if (updateBar()) emit barChanged();
    if (wasRunning && !services_.timer->start()) {
        // The timer is gone, so the stopwatch has stopped: nothing may say otherwise.
        setRunning(false);
        throw std::runtime_error(kTimerError);
    }
}

void StripModel::onTick() {
    state_.stopwatch.tick(services_.clock->now());
    const bool countMoved = updateCount();
    const bool wasFlashing = state_.alarms.Flashing;
    // Alarms compare against the count written with ":", whatever the regional separator.
    const core::TickOutcome out =
        state_.alarms.tick(state_.stopwatch.Elapsed, state_.stopwatch.BarColor);
    const bool barMoved = updateBar();
    if (out.fired) lastAlarm_ = *out.fired;
    if (countMoved) emit countChanged();
    if (barMoved) emit barChanged();
    if (out.fired) {
        const int slot = *out.fired;
        const int bells = state_.alarms.Bells[slot];
        if (out.ring && services_.sound) services_.sound->play(state_.alarms.SoundFile, bells);
        emit alarmFired(slot, alarmText(slot), bells, out.ring);
    }
    const bool inverted = out.invert ? !inverted_ && !out.flashEnds : inverted_;
    if (inverted != inverted_ || state_.alarms.Flashing != wasFlashing) {
        inverted_ = inverted;
        emit flashChanged();
    }
}

}  // namespace ui
