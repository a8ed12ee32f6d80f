#pragma once

#include <functional>
#include <string>

#include "core/Alarms.h"
#include "core/Stopwatch.h"
#include "platform/Clock.h"
#include "platform/Sound.h"
#include "platform/TickTimer.h"

namespace ui {

class THelp;
class IFileDialog;

// The operating-system services the windows use; tests hand in fakes.
struct TServices {
    platform::IClock* clock = nullptr;
    platform::ITickTimer* timer = nullptr;
    std::string exePath;
    std::function<std::string()> regionalTimeSeparator;
    platform::ISoundPlayer* sound = nullptr;
    THelp* help = nullptr;
    IFileDialog* fileDialog = nullptr;
    // Shows the About box modally. The box is made at its first showing, since most runs never
    // show it, and then lives for the whole run, hidden between showings.
    std::function<void()> showAbout;
};

// The state that the windows' handlers share, one per program.
struct TProgramState {
    core::TStopwatch stopwatch;
    core::TAlarmSchedule alarms;
    std::string separator = ":";  // the counter's separator, from the regional settings
    // The sound the options dialog shows, split into folder and file name.
    std::string SoundDir;
    std::string SoundName;
};

}  // namespace ui
