#pragma once

class QWidget;

namespace ui {

// Centres a window that is about to show on the available area of its owner's screen, or of
// its own without an owner. On X11 a window learns its frame only once it is on the screen, so
// the frame of a neighbouring window stands in for it: its owner's, else any other shown
// window's; without one the client area is centred. Placing the window marks it as placed,
// and Qt then leaves every later showing where the user left it.
void centreOnScreen(QWidget& window);

// As centreOnScreen, then, when the centred window would cover its owner, moved down or up just
// clear of it, so that the owner stays in sight; where neither fits it stays centred.
void centreClearOfOwner(QWidget& window);

}  // namespace ui
