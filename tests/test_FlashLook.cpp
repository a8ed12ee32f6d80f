// The flash look: the window's background and text swap at each inversion; the pinned
// controls keep their own palette.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include "ui/FlashLook.h"

namespace {

// The members are initialised in this order, and the later ones use the earlier: the button
// becomes a child of the window, which deletes it, and the look takes both.
struct Window {
    QWidget window;
    QPushButton* button = new QPushButton(&window);
    ui::TFlashLook* look = new ui::TFlashLook(window, {button});
};

TEST(FlashLook, InvertsSwapsBackgroundAndTextAndTheLastInversionEndsNormal) {
    Window w;
    // Read before the first inversion, since from then on this role holds the background colour in
    // every second step.
    const QColor text = w.window.palette().color(QPalette::WindowText);
    w.look->setBackground(QColor(255, 0, 0));
    EXPECT_TRUE(w.window.autoFillBackground());
    EXPECT_EQ(w.window.palette().color(QPalette::Window), QColor(255, 0, 0));
    // From normal, three plain inversions give inverted, normal, inverted. The ending one then
    // goes to normal, and a second ending one stays there, so ending sets the state and does not
    // toggle it.
    const struct {
        bool ends, inverted;
    } steps[] = {{false, true}, {false, false}, {false, true}, {true, false}, {true, false}};
    for (const auto& s : steps) {
        w.look->invert(s.ends);
        EXPECT_EQ(w.look->inverted(), s.inverted);
        EXPECT_EQ(w.window.palette().color(QPalette::Window),
                  s.inverted ? text : QColor(255, 0, 0));
        EXPECT_EQ(w.window.palette().color(QPalette::WindowText),
                  s.inverted ? QColor(255, 0, 0) : text);
    }
}

TEST(FlashLook, ANewBackgroundShowsInTheCurrentInversion) {
    Window w;
    const QColor text = w.window.palette().color(QPalette::WindowText);
    w.look->setBackground(QColor(0, 0, 255));
    w.look->invert(false);
    // Set while inverted, the new colour has to land in the text role at once, and reaches the
    // background at the next inversion.
    w.look->setBackground(QColor(0, 255, 0));
    EXPECT_EQ(w.window.palette().color(QPalette::Window), text);
    EXPECT_EQ(w.window.palette().color(QPalette::WindowText), QColor(0, 255, 0));
    w.look->invert(false);
    EXPECT_EQ(w.window.palette().color(QPalette::Window), QColor(0, 255, 0));
}

TEST(FlashLook, PinnedControlsKeepTheirPaletteThroughTheFlash) {
    Window w;
    // The key changes when a palette is altered, so an equal key afterwards shows that the
    // button's palette was not touched, even with equal colours.
    const qint64 key = w.button->palette().cacheKey();
    w.look->setBackground(QColor(0, 0, 255));
    w.look->invert(false);
    w.look->invert(true);
    EXPECT_EQ(w.button->palette().cacheKey(), key);
    EXPECT_EQ(w.button->palette().color(QPalette::Window),
              QApplication::palette(w.button).color(QPalette::Window));
}

}  // namespace
