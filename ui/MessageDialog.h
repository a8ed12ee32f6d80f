#pragma once

#include <QDialog>
#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QMenu;
class QPushButton;

namespace ui {

class AudienceWindow;
class StripModel;

// 拡張 > メッセージ...: a message to the speaker, typed or picked from the ones sent last, shown
// on the audience display until it is cleared. 表示 shows it (blinking if asked) and keeps it
// first among the recent ones in the settings file, whose [Messages] section is made with the
// first message sent; 消去 takes the message down.
class MessageDialog : public QDialog {
public:
    MessageDialog(StripModel& model, QWidget* parent);

    QComboBox* textBox() const { return text_; }
    QCheckBox* blinkBox() const { return blink_; }
    QPushButton* showButton() const { return show_; }
    QPushButton* clearButton() const { return clear_; }

    // Puts text first among the recent messages of the settings file, once, at most ten kept.
    static void remember(StripModel& model, const QString& text);

private:
    void onShowClicked();
    void onClearClicked();
    // What the box holds: a recent message picked as it was sent, line breaks and all.
    QString chosenText() const;

    StripModel& model_;
    QComboBox* text_;
    QCheckBox* blink_;
    QPushButton* show_;
    QPushButton* clear_;
};

// 拡張 > 大きな表示の項目: a check item for each item the audience display can show beside the
// count. A flip is saved into [Audience] at once and given to the display if it is open.
class TAudienceItemsMenu : public QObject {
public:
    TAudienceItemsMenu(QMenu& extend, StripModel& model, std::function<AudienceWindow*()> display,
                       QObject* parent);

    QMenu* menu() const { return menu_; }

private:
    void showFile();

    StripModel& model_;
    std::function<AudienceWindow*()> display_;
    QMenu* menu_;
};

}  // namespace ui
