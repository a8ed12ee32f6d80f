#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "platform/OuterFrame.h"
#include "platform/StackAbove.h"
#include "platform/WindowStyle.h"
#include "ui/AlarmAnnouncer.h"
#include "ui/FlashLook.h"
#include "ui/MarkRow.h"
#include "ui/NetworkViewDialog.h"
#include "ui/Services.h"
#include "ui/StripModel.h"
#include "ui_StripWindow.h"

namespace ui {

class AudienceWindow;
class NetworkView;
class TAudienceItemsMenu;
class TPresetMenu;
class TScreenMenu;
class TSwitchItems;
class TKindLabel;

// The strip: Reset and Start, the counter, the bar with its four marks, and the right-click
// menu. It shows what the model holds and hands the buttons and the menu to it; the window
// itself keeps only its place, its frame and its two window options.
class StripWindow : public QWidget {
public:
    StripWindow(StripModel& model, TServices services, QWidget* parent = nullptr);
    ~StripWindow() override;

    // The controls, for tests that drive them as a user does.
    Ui::StripWindow ui;

    void onStartClicked();
    void onResetClicked();
    void showOptions();
    // The message dialog, over the strip.
    void showMessageDialog();
    // Opens the audience display, or closes it when it is open.
    void toggleAudience();
    // Opens the audience display, or brings it to the front when it is open.
    void showAudience();
    AudienceWindow* audience() const { return audience_.get(); }
    // 拡張 > 大きな表示の画面.
    TScreenMenu* audienceScreenMenu() const { return audienceScreens_; }
    // 拡張 > プリセット.
    TPresetMenu* presetMenu() const { return presets_; }
    TAudienceItemsMenu* audienceItemsMenu() const { return audienceItems_; }
    QAction* messageItem() const { return messageItem_; }
    // Adds 拡張 > ネットワーク表示, checked while the view is on, after the message item, and
    // after it ネットワーク表示の接続先, which opens the addresses dialog while the view is on.
    void addNetworkView(NetworkView& view);
    QAction* networkViewItem() const { return networkViewItem_; }
    QAction* networkAddressesItem() const { return networkAddressesItem_; }
    // The network view's addresses dialog, opened or brought to the front; it stays open beside
    // the strip until closed.
    void showNetworkViewDialog(NetworkView& view);
    NetworkViewDialog* networkViewDialog() const { return networkDialog_; }
    // Brings the window to the front, also from the taskbar or another desktop's corner.
    void raiseWindow();
    QRect outerBounds() const { return frame_->outer(); }

    // The close-time save when the session ends: a log-off never waits on an error box, so a
    // failure goes to the standard error stream instead. The close that follows saves no more.
    void saveForSessionEnd();

    // Shown, the window measures its texts: loading the fonts for that takes longer than the
    // window takes to map, so it comes after the map request and before the first paint.
    void setVisible(bool visible) override;

    // Runs when the main window has closed, to end the program: a tool window does not count
    // for Qt's last-window rule.
    std::function<void()> onClosed;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restoreSettings();
    void saveSettings();
    void applyWindowStyle();
    void layoutMarks();
    void measureTexts();
    void connectMenu(QAction* item, void (StripWindow::*handler)());
    void connectModel();

    void onCountChanged();
    void onBarChanged();
    void onFlashChanged();
    void onAlarmFired(const QString& text);
    void onRunningChanged(bool running);
    void onAlarmsChanged();
    // The screen the audience display is on, or opens on.
    QScreen* audienceScreen() const;
    void onAudienceScreenChosen(QScreen* screen);
    // A full-screen display on the strip's own screen would hide the strip, which the
    // presenter still needs: the strip is kept above it meanwhile.
    void keepAboveAudience();

    void onAboutTriggered();
    void onStayOnTopTriggered();
    void onSmallTitleBarTriggered();
    void onHelpContentsTriggered();
    void onHelpSearchTriggered();

    StripModel& model_;
    TServices services_;
    platform::TOuterFrame* frame_;
    TFlashLook* look_;
    TSwitchItems* switches_;
    TKindLabel* kindLabel_;
    std::optional<TAlarmAnnouncer> alarms_;  // made once the controls are
    TPresetMenu* presets_;
    TScreenMenu* audienceScreens_;
    TAudienceItemsMenu* audienceItems_;
    QAction* messageItem_;
    QAction* networkViewItem_ = nullptr;
    QAction* networkAddressesItem_ = nullptr;
    QPointer<NetworkViewDialog> networkDialog_;
    platform::TWindowStyle style_{*this};
    platform::TStackAbove aboveAudience_{*this};
    bool savedForSessionEnd_ = false;
    bool textsMeasured_ = false;
    TMarkRow marks_;
    // Last: it stops watching the model as it goes.
    std::unique_ptr<AudienceWindow> audience_;
    std::unique_ptr<AudienceWindow> closedAudience_;
};

}  // namespace ui
