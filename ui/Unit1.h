#pragma once

#include <QWidget>

#include "ui/Services.h"
#include "ui_Unit1.h"

namespace ui {

class TForm1 : public QWidget {
public:
    TForm1(TServices services, TProgramState& state, QWidget* parent = nullptr);
    ~TForm1() override;

    Ui::Form1 ui;

    // Handlers, public so that tests drive them as the event loop does.
    void FormCreate();
    void FormCloseQuery();
    void FormDestroy();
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

    bool running() const { return services_.timer->isActive(); }
    core::Color barColor() const { return state_.stopwatch.BarColor; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void UpdateCounter();
    void sendBarColor(core::Color color);
    void enableTimer();
    void connectMenu(QAction* item, void (TForm1::*handler)());

    TServices services_;
    TProgramState& state_;
};

}  // namespace ui
