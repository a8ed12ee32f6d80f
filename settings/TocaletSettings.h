#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/Alarms.h"
#include "settings/SettingsFile.h"

namespace settings {

// Every section and key of Tocalet's settings file, with the order in which each user reads
// and writes them. Readers take their defaults from the caller: the main window defaults to
// what it holds, the options dialog to empty alarm rows.

// The section of alarm slot 0 to 3.
std::string alarmSection(int slot);

using TAlarms = std::array<core::TAlarm, core::kSlots>;

// The empty rows that the options dialog falls back on: 0 minutes, 0 seconds, silent.
inline constexpr TAlarms kNoAlarms{};

// Min, Sec and Chk of each slot, in slot order, each defaulting to that slot of defaults.
TAlarms readAlarms(const TSettingsFile& file, const TAlarms& defaults);

// [Config] Sound: a path or a bare file name.
std::string readSound(const TSettingsFile& file, const std::string& defaultSound);

// [Config] Notify: whether a firing is also shown as a desktop notification; off in a file
// without it.
bool readNotify(const TSettingsFile& file);

// Written only when the user sets it, so that a file never set keeps its bytes.
void writeNotify(TSettingsFile& file, bool on);

// What the options dialog's OK writes: [Alarm0] to [Alarm3] with Min, Sec and Chk, then
// [Config] Sound. A sound that holds a line break throws SettingsError (see WriteString), so
// the caller saves nothing.
void writeOptions(TSettingsFile& file, const TAlarms& alarms, const std::string& sound);

// The main window's stored place, size, colour and two window options.
struct TWindowSettings {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t Color = 0;  // 0x00BBGGRR, or 0x80000000 plus a system colour index
    bool StayOnTop = false;
    bool pumBsNone = false;  // the small title bar
};

// Left, Top, Width, Height and Color from [Window], then StayOnTop and pumBsNone, each with the
// window's current value as the default.
TWindowSettings readWindow(const TSettingsFile& file, const TWindowSettings& current);

// What a close request writes: Left, Top, Width, Height, StayOnTop, pumBsNone, in that order
// ([Window] when the section is new). Color is only ever read.
void writeWindow(TSettingsFile& file, const TWindowSettings& window);

}  // namespace settings
