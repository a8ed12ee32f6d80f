#pragma once

#include <QMenu>
#include <functional>

class QScreen;

namespace ui {

// The screens as Qt reports them, each by its name and size, the current one checked; filled
// each time it opens, so that a projector plugged in since is there.
class TScreenMenu : public QMenu {
public:
    TScreenMenu(const QString& title, QWidget* parent);

    // The screen to check, asked as the menu opens.
    std::function<QScreen*()> current;
    std::function<void(QScreen*)> onChosen;

private:
    void fill();
};

// "HDMI-1 (1920×1080)".
QString screenItemText(const QScreen& screen);

}  // namespace ui
