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

// "HDMI-1 (1920×1080)"; where screens share a name, numbered among them: "screen 2 (1280×720)".
QString screenItemText(const QScreen& screen);

// What [Audience] Screen holds for the screen, and the screen that a stored value names, null
// for one that is gone.
QString screenKey(const QScreen& screen);
QScreen* screenForKey(const QString& key);

}  // namespace ui
