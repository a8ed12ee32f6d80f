#pragma once

#include "platform/OuterFrame.h"
#include "settings/TocaletSettings.h"

namespace ui {

// The strip's place, size and two window options as [Window] holds them, taken from its frame:
// what a close stores, and what a missing key reads as.
settings::TWindowSettings currentPlace(const platform::TOuterFrame& frame, bool stayOnTop,
                                       bool smallTitleBar);

// Gives the frame a stored size and place. A place from which the window would not show (a
// monitor unplugged, a hand-edited file) is brought onto the nearest screen, judged by the
// height from the frame's top that must show: the title bar and the buttons.
void restorePlace(platform::TOuterFrame& frame, const settings::TWindowSettings& stored,
                  int handleHeight);

}  // namespace ui
