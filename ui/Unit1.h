#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/OuterFrame.h"
#include "platform/WindowStyle.h"
#include "ui/FlashLook.h"
#include "ui/Help.h"
#include "ui/Services.h"
#include "ui/StripWatcher.h"
#include "ui_Unit1.h"

namespace settings {
class TSettingsFile;
}

namespace ui {

class TAudienceWindow;

class TForm1 : public QWidget {
public:
    TForm1(TServices services, TProgramState& state, QWidget* parent = nullptr);
    ~TForm1() override;

    Ui::Form1 ui;

    // Handlers, public so that tests drive them as the event loop does.
    void FormCreate();
    void FormCloseQuery();
    void FormDestroy();
    void FormResize();
    void TimerTimer();
    void ButtonStartClick();
    void ButtonResetClick();
    void OptionClick();
    void About1Click();
    void Exit1Click();
    void StayOnTopClick();
    void pumBsNoneClick();
    void Contents1Click();
    void SearchforHelpOn1Click();
    void Notify1Click();
    void Remaining1Click();
    void LongCount1Click();
    // Opens the audience display, or closes it when it is open.
    void Audience1Click();
    // Opens the audience display, or brings it to the front when it is open.
    void ShowAudience();
    TAudienceWindow* audience() const { return audience_.get(); }
    void LoadAlarms();
    // Brings the window to the front, also from the taskbar or another desktop's corner.
    void RaiseWindow();

    // The close-time save when the session ends: a log-off never waits on an error box, so a
    // failure goes to the standard error stream instead. The close that follows saves no more.
    void SaveForSessionEnd();

    // Shown, the window measures its texts: loading the fonts for that takes longer than the
    // window takes to map, so it comes after the map request and before the first paint.
    void setVisible(bool visible) override;

    bool running() const { return services_.timer->isActive(); }
    core::Color barColor() const { return state_.stopwatch.BarColor; }
    bool inverted() const { return look_->inverted(); }
    QRect outerBounds() const { return frame_->outer(); }
    std::string settingsPath() const;
    // Flips a checkable menu item whose setting is saved at once, through write.
    void saveOption(QAction* item, void (*write)(settings::TSettingsFile&, bool));

    // What the strip shows, for those who follow it from outside.
    QString counterText() const { return ui.laCounter->text(); }
    std::int64_t elapsedMs() const;
    // The bar's filled share, 0 to 1.
    double barShare() const;
    bool flashing() const { return state_.alarms.Flashing; }
    // The slot that fired last in this run, -1 before any.
    int lastAlarm() const { return lastAlarm_; }
    QString alarmText(int slot) const;
    bool notifyOn() const { return ui.Notify1->isChecked(); }
    bool remainingOn() const { return ui.Remaining1->isChecked(); }
    bool longCountOn() const { return state_.alarms.LongCount; }

    void addWatcher(IStripWatcher* watcher) { watchers_.push_back(watcher); }
    void removeWatcher(IStripWatcher* watcher);

    // Runs when the main window has closed, to end the program: a tool window does not count
    // for Qt's last-window rule.
    std::function<void()> onClosed;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void UpdateCounter();
    // The counter's text: the count, or under the remaining-time option the time left or over.
    std::string countText();
    // The counter in the target alarm's colour while it shows overtime, else in the window's.
    void showOvertime(std::optional<int> slot);
    void ApplyWindowStyle();
    // The outer place and width on the nearest screen for a stored place from which the window
    // would not show; nothing for a place from which it shows.
    std::optional<QRect> placeOnScreen(QPoint storedPlace) const;
    void showBar();
    void measureTexts();
    void enableTimer();
    void connectMenu(QAction* item, void (TForm1::*handler)());
    void sendHelp(THelpCommand command, std::uint32_t data);
    template <class F>
    void tellWatchers(F&& call) {
        for (IStripWatcher* w : watchers_) call(*w);
    }

    TServices services_;
    TProgramState& state_;
    platform::TOuterFrame* frame_;
    TFlashLook* look_;
    QColor background_;  // the window's colour, as the settings give it
    platform::TWindowStyle style_{*this};
    bool savedForSessionEnd_ = false;
    int lastAlarm_ = -1;
    std::optional<int> overtimeSlot_;
    std::vector<IStripWatcher*> watchers_;
    bool textsMeasured_ = false;
    // Last: it stops watching the strip as it goes.
    std::unique_ptr<TAudienceWindow> audience_;
    std::unique_ptr<TAudienceWindow> closedAudience_;
};

}  // namespace ui
