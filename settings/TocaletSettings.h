#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The switches of [Config] that the menu sets: Notify (a firing is also shown as a desktop
// notification), Remaining (the counter and the title show the time left until the last set
// alarm, then the time over it) and LongCount (the count goes on past an hour instead of
// wrapping). Each is off in a file without it, and written only when the user sets it, so that
// a file never set keeps its bytes.
enum class TSwitch { Notify, Remaining, LongCount };

bool readSwitch(const TSettingsFile& file, TSwitch which);
void writeSwitch(TSettingsFile& file, TSwitch which, bool on);

constexpr int kMinBells = 1;
constexpr int kMaxBells = 3;

// [AlarmN] Bells: how many times a ringing slot plays its sound, 1 in a file without it and
// clamped to 1..3 from whatever a hand-edited file holds.
int readBells(const TSettingsFile& file, int slot);
// Writes the key only for a slot whose count differs from what the file reads as, so a file
// never set keeps its bytes.
void writeBells(TSettingsFile& file, int slot, int bells);

// The audience display's stored place, size, screen and full-screen state, in [Audience]. As
// defaults, a size of 0 stands for a file without the section: no place stored yet.
struct TAudienceSettings {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::string Screen;  // the screen's name, empty for the primary one
    bool FullScreen = false;
};

// Each key defaults to defaults' value; a file without the section reads as defaults.
TAudienceSettings readAudience(const TSettingsFile& file, const TAudienceSettings& defaults);
// Written once the display has been shown and closed, never before.
void writeAudience(TSettingsFile& file, const TAudienceSettings& audience);
// The screen the user chose for it, written alone when it is chosen with the display closed.
void writeAudienceScreen(TSettingsFile& file, const std::string& screen);

// What the audience display shows beside the count, each a key of [Audience] written only
// once the user flips it: the word for the kind of count (ShowKind), the bar's share in the band
// (ShowShare), the next mark with its bells (ShowNext), the wall clock (ShowClock) and the time
// the last mark will be reached (ShowEnd). The first two are on in a file without them.
enum class TAudienceItem { Kind, Share, Next, Clock, End };
inline constexpr TAudienceItem kAudienceItems[] = {TAudienceItem::Kind, TAudienceItem::Share,
                                                   TAudienceItem::Next, TAudienceItem::Clock,
                                                   TAudienceItem::End};

bool readAudienceItem(const TSettingsFile& file, TAudienceItem which);
void writeAudienceItem(TSettingsFile& file, TAudienceItem which, bool on);

// The messages last sent to the speaker, newest first, at most kMaxRecentMessages: [Messages]
// Recent1, Recent2, ... Each is stored on one line, a backslash, a control character or a space
// at either end written as an escape (\\, \n, \xHH), so that any text reads back as it was
// and none can add a line of its own to the file.
constexpr int kMaxRecentMessages = 10;
std::vector<std::string> readRecentMessages(const TSettingsFile& file);
// Writes the list only where it differs from what the file holds; the section is made with the
// first message sent.
void writeRecentMessages(TSettingsFile& file, const std::vector<std::string>& messages);

// One line's worth of any text, and back; decodeLine reads a stray or unknown escape as it
// stands.
std::string encodeLine(std::string_view text);
std::string decodeLine(std::string_view line);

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

// The network view, section [Network]. Each key is written only when it is set: a file
// without the section reads as the view off, on every local address, port kDefaultStagePort,
// no token yet and open viewing.
constexpr std::int32_t kDefaultStagePort = 8470;
struct TNetworkSettings {
    bool Enabled = false;
    std::string Address;  // empty for every local address
    std::int32_t Port = kDefaultStagePort;
    std::string Token;  // empty until first made
    bool OpenViewing = true;
};
TNetworkSettings readNetwork(const TSettingsFile& file);
void writeNetworkEnabled(TSettingsFile& file, bool on);
void writeNetworkToken(TSettingsFile& file, const std::string& token);

}  // namespace settings
