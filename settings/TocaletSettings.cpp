#include "settings/TocaletSettings.h"

#include <algorithm>

namespace settings {

namespace {

constexpr char kWindow[] = "Window";
// The window options are read and written under this spelling, which names the same section:
// a file whose section the program created reads [Window], since Left is written first.
constexpr char kWindowOptions[] = "window";
constexpr char kConfig[] = "Config";
constexpr char kAudience[] = "Audience";
constexpr char kAudienceScreen[] = "Screen";

}  // namespace

std::string alarmSection(int slot) { return "Alarm" + std::to_string(slot); }

TAlarms readAlarms(const TSettingsFile& file, const TAlarms& defaults) {
    TAlarms alarms = defaults;
    for (int n = 0; n < core::kSlots; ++n) {
        const std::string section = alarmSection(n);
        alarms[n].Min = file.ReadInteger(section, "Min", defaults[n].Min);
        alarms[n].Sec = file.ReadInteger(section, "Sec", defaults[n].Sec);
        alarms[n].Chk = file.ReadBool(section, "Chk", defaults[n].Chk);
    }
    return alarms;
}

std::string readSound(const TSettingsFile& file, const std::string& defaultSound) {
    return file.ReadString(kConfig, "Sound", defaultSound);
}

namespace {

struct TSwitchKey {
    TSwitch which;
    const char* key;
};

constexpr TSwitchKey kSwitches[] = {
    {TSwitch::Notify, "Notify"},
    {TSwitch::Remaining, "Remaining"},
    {TSwitch::LongCount, "LongCount"},
};

const char* switchKey(TSwitch which) {
    for (const TSwitchKey& s : kSwitches)
        if (s.which == which) return s.key;
    return "";
}

}  // namespace

bool readSwitch(const TSettingsFile& file, TSwitch which) {
    return file.ReadBool(kConfig, switchKey(which), false);
}

void writeSwitch(TSettingsFile& file, TSwitch which, bool on) {
    file.WriteBool(kConfig, switchKey(which), on);
}

int readBells(const TSettingsFile& file, int slot) {
    return std::clamp(file.ReadInteger(alarmSection(slot), "Bells", kMinBells), kMinBells,
                      kMaxBells);
}

void writeBells(TSettingsFile& file, int slot, int bells) {
    bells = std::clamp(bells, kMinBells, kMaxBells);
    if (bells != readBells(file, slot)) file.WriteInteger(alarmSection(slot), "Bells", bells);
}

TAudienceSettings readAudience(const TSettingsFile& file, const TAudienceSettings& defaults) {
    TAudienceSettings a;
    a.Left = file.ReadInteger(kAudience, "Left", defaults.Left);
    a.Top = file.ReadInteger(kAudience, "Top", defaults.Top);
    a.Width = file.ReadInteger(kAudience, "Width", defaults.Width);
    a.Height = file.ReadInteger(kAudience, "Height", defaults.Height);
    a.Screen = file.ReadString(kAudience, kAudienceScreen, defaults.Screen);
    a.FullScreen = file.ReadBool(kAudience, "FullScreen", defaults.FullScreen);
    return a;
}

void writeAudience(TSettingsFile& file, const TAudienceSettings& audience) {
    file.WriteInteger(kAudience, "Left", audience.Left);
    file.WriteInteger(kAudience, "Top", audience.Top);
    file.WriteInteger(kAudience, "Width", audience.Width);
    file.WriteInteger(kAudience, "Height", audience.Height);
    file.WriteString(kAudience, kAudienceScreen, audience.Screen);
    file.WriteBool(kAudience, "FullScreen", audience.FullScreen);
}

void writeAudienceScreen(TSettingsFile& file, const std::string& screen) {
    file.WriteString(kAudience, kAudienceScreen, screen);
}

void writeOptions(TSettingsFile& file, const TAlarms& alarms, const std::string& sound) {
    for (int n = 0; n < core::kSlots; ++n) {
        const std::string section = alarmSection(n);
        file.WriteInteger(section, "Min", alarms[n].Min);
        file.WriteInteger(section, "Sec", alarms[n].Sec);
        file.WriteBool(section, "Chk", alarms[n].Chk);
    }
    file.WriteString(kConfig, "Sound", sound);
}

TWindowSettings readWindow(const TSettingsFile& file, const TWindowSettings& current) {
    TWindowSettings w;
    w.Left = file.ReadInteger(kWindow, "Left", current.Left);
    w.Top = file.ReadInteger(kWindow, "Top", current.Top);
    w.Width = file.ReadInteger(kWindow, "Width", current.Width);
    w.Height = file.ReadInteger(kWindow, "Height", current.Height);
    w.Color = file.ReadInteger(kWindow, "Color", current.Color);
    w.StayOnTop = file.ReadBool(kWindowOptions, "StayOnTop", current.StayOnTop);
    w.pumBsNone = file.ReadBool(kWindowOptions, "pumBsNone", current.pumBsNone);
    return w;
}

void writeWindow(TSettingsFile& file, const TWindowSettings& window) {
    file.WriteInteger(kWindow, "Left", window.Left);
    file.WriteInteger(kWindow, "Top", window.Top);
    file.WriteInteger(kWindow, "Width", window.Width);
    file.WriteInteger(kWindow, "Height", window.Height);
    file.WriteBool(kWindowOptions, "StayOnTop", window.StayOnTop);
    file.WriteBool(kWindowOptions, "pumBsNone", window.pumBsNone);
}

}  // namespace settings
