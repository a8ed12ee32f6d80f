#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Alarms.h"
#include "settings/Presets.h"
#include "ui/Services.h"

namespace ui {

// What the strip shows, as one object that every view watches: the strip window, the audience
// display, the session bus, the taskbar entry and the notifier each connect to its signals and
// call its actions, and none of them asks another for what it shows. It owns the count, the
// alarms and the tick; it rings the sound at a firing, since that is no view's concern.
//
// Every signal comes only on a change, and within one tick or action after all of the state has
// been brought up to date, in this order: the count, the bar, a firing, the flash.
class StripModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(qint64 elapsedMs READ elapsedMs NOTIFY countChanged)
    Q_PROPERTY(QString text READ text NOTIFY countChanged)
    Q_PROPERTY(CountKind kind READ kind NOTIFY countChanged)
    Q_PROPERTY(int overtimeSlot READ overtimeSlot NOTIFY countChanged)
    Q_PROPERTY(double barShare READ barShare NOTIFY barChanged)
    Q_PROPERTY(QColor barColor READ barColor NOTIFY barChanged)
    Q_PROPERTY(QColor background READ background WRITE setBackground NOTIFY backgroundChanged)
    Q_PROPERTY(bool flashing READ flashing NOTIFY flashChanged)
    Q_PROPERTY(bool inverted READ inverted NOTIFY flashChanged)
    Q_PROPERTY(int lastAlarm READ lastAlarm NOTIFY alarmFired)
    Q_PROPERTY(int lastBells READ lastBells NOTIFY alarmFired)
    Q_PROPERTY(bool notify READ notify WRITE setNotify NOTIFY optionsChanged)
    Q_PROPERTY(bool remaining READ remaining WRITE setRemaining NOTIFY optionsChanged)
    Q_PROPERTY(bool longCount READ longCount WRITE setLongCount NOTIFY optionsChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool messageBlinks READ messageBlinks NOTIFY messageChanged)
    Q_PROPERTY(bool messageLit READ messageLit NOTIFY messageBlinked)

public:
    // What the counter's text is: the count since Start, the time left until the last set
    // alarm, or the time past it.
    enum class CountKind { Count, Remaining, Overtime };
    Q_ENUM(CountKind)

    StripModel(TServices services, TProgramState& state, QObject* parent = nullptr);
    ~StripModel() override;

    bool running() const;
    qint64 elapsedMs() const;
    const QString& text() const { return text_; }
    CountKind kind() const { return kind_; }
    // The slot whose time the overtime counts from, -1 unless the count is overtime.
    int overtimeSlot() const { return overtimeSlot_; }
    // The bar's filled share, 0 to 1, and its position and maximum in ticks.
    double barShare() const;
    const core::TBar& bar() const { return state_.alarms.Bar; }
    QColor barColor() const;
    // The strip's own colour, as the settings give it.
    QColor background() const { return background_; }
    void setBackground(const QColor& background);
    // An alarm's flash is under way; inverted is its phase now. A stopped strip is never
    // inverted.
    bool flashing() const { return state_.alarms.Flashing; }
    bool inverted() const { return inverted_; }
    // The slot that fired last in this run, -1 before any, and its bell count.
    int lastAlarm() const { return lastAlarm_; }
    int lastBells() const;
    QString alarmText(int slot) const;
    const core::TAlarmSchedule& alarms() const { return state_.alarms; }
    // The state the options dialog edits.
    TProgramState& state() { return state_; }

    bool notify() const { return notify_; }
    void setNotify(bool on);
    bool remaining() const { return remaining_; }
    void setRemaining(bool on);
    bool longCount() const { return state_.alarms.LongCount; }
    void setLongCount(bool on);

    // The counter's separator, from the regional settings.
    void setSeparator(std::string separator);
    // Reads the alarms, the sound, the bell counts and the three options from the settings file.
    void loadAlarms();
    std::string settingsPath() const;

    // The presets as the settings file holds them now, and the set shown now as one of them.
    std::vector<settings::TPreset> presets() const;
    settings::TPreset currentSet() const;
    // Writes the preset of that name into the settings file as the options' OK and the switches
    // would, and shows it; false, with nothing changed, when the file has no such preset.
    bool loadPreset(const std::string& name);

    // The message to the speaker that every view shows until it is cleared, empty for none. It
    // is kept as cleanMessage gives it. A blinking one is lit and dark by turns, with a timer
    // that runs only while it is up.
    const QString& message() const { return message_; }
    bool messageBlinks() const { return messageBlinks_; }
    bool messageLit() const { return messageLit_; }
    // An empty text (once cleaned) clears the message.
    void setMessage(const QString& text, bool blink = false);
    void clearMessage() { setMessage({}); }

    // The actions, as the strip's buttons and menu do them. Start and Reset throw when the tick
    // timer cannot be had, with the stopwatch stopped.
    void startStop();
    // Start and Stop as the bus and the network view offer them: nothing where the button
    // would change nothing.
    void start() {
        if (!running()) startStop();
    }
    void stop() {
        if (running()) startStop();
    }
    void reset();
    void showOptions() { emit optionsRequested(); }
    void showAudience() { emit audienceRequested(); }
    void showStrip() { emit stripRequested(); }

signals:
    void runningChanged(bool running);
    // The counter shows another text (another second, a Reset, another kind of count).
    void countChanged();
    void barChanged();
    void backgroundChanged();
    void flashChanged();
    // After a Reset's new state, before its countChanged and barChanged.
    void resetDone();
    void alarmFired(int slot, const QString& text, int bells, bool rings);
    void optionsChanged();
    // New alarm times, sound or bell counts.
    void alarmsChanged();
    void optionsRequested();
    void audienceRequested();
    void stripRequested();
    void messageChanged();
    // A blinking message went lit or dark.
    void messageBlinked();

private:
    void onTick();
    void setRunning(bool running);
    // Works out the counter's text and kind; true when either changed.
    bool updateCount();
    bool updateBar();
    void setInverted(bool inverted);

    TServices services_;
    TProgramState& state_;
    QString text_;
    CountKind kind_ = CountKind::Count;
    int overtimeSlot_ = -1;
    QColor background_;
    bool running_ = false;
    bool inverted_ = false;
    int lastAlarm_ = -1;
    bool notify_ = false;
    bool remaining_ = false;
    // The bar as last told, to tell only its changes.
    core::TBar shownBar_{-1, -1};
    core::Color shownBarColor_ = 0;
    QString message_;
    bool messageBlinks_ = false;
    bool messageLit_ = true;
    QTimer blink_;
};

// The word that says what kind of count is shown, 残り or 超過; empty for the plain count,
// which needs none.
QString kindWord(StripModel::CountKind kind);

// A message as the views show it and the settings keep it: line breaks as \n, at most a few
// lines, any other control character (a tab, an escape, a nul) as a space, spaces at the ends
// of the whole and of each line gone, and no more than kMaxMessageLength characters.
constexpr int kMaxMessageLength = 500;
constexpr int kMaxMessageLines = 4;
QString cleanMessage(const QString& text);

}  // namespace ui
