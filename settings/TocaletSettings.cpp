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
constexpr char kMessages[] = "Messages";

}  // namespace

std::string alarmSection(int slot) { return "Alarm" + std::to_string(slot); }

TAlarms readAlarms(const TSettingsFile& file, const TAlarms& defaults) {
    // Any field of an alarm that the loop does not read keeps its default.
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
    // The clamped count is compared with the clamped reading: a stored 7 reads as 3, so a request
    // for 5, also clamped to 3, leaves the 7 in the file.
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
    // If this throws, the alarm rows above have already changed in the document, so saving it
    // later would store them without the new sound.
    file.WriteString(kConfig, "Sound", sound);
}

TWindowSettings readWindow(const TSettingsFile& file, const TWindowSettings& current) {
    TWindowSettings w;
    w.Left = file.ReadInteger(kWindow, "Left", current.Left);
    w.Top = file.ReadInteger(kWindow, "Top", current.Top);
    w.Width = file.ReadInteger(kWindow, "Width", current.Width);
    w.Height = file.ReadInteger(kWindow, "Height", current.Height);
    // A system colour is too large for a positive signed 32-bit value, so it is held as a negative
    // one: 0x80000005 is -2147483643.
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

namespace {

const char* audienceItemKey(TAudienceItem which) {
    switch (which) {
        case TAudienceItem::Kind:
            return "ShowKind";
        case TAudienceItem::Share:
            return "ShowShare";
        case TAudienceItem::Next:
            return "ShowNext";
        case TAudienceItem::Clock:
            return "ShowClock";
        case TAudienceItem::End:
            break;
    }
    return "ShowEnd";
}

std::string recentKey(int n) { return "Recent" + std::to_string(n); }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool readAudienceItem(const TSettingsFile& file, TAudienceItem which) {
    const bool shownByDefault = which == TAudienceItem::Kind || which == TAudienceItem::Share;
    return file.ReadBool(kAudience, audienceItemKey(which), shownByDefault);
}

void writeAudienceItem(TSettingsFile& file, TAudienceItem which, bool on) {
    file.WriteBool(kAudience, audienceItemKey(which), on);
}

std::vector<std::string> readRecentMessages(const TSettingsFile& file) {
    std::vector<std::string> messages;
    for (int n = 1; n <= kMaxRecentMessages; ++n) {
        const std::string line = file.ReadString(kMessages, recentKey(n), "");
        if (line.empty()) break;
        messages.push_back(decodeLine(line));
    }
    return messages;
}

void writeRecentMessages(TSettingsFile& file, const std::vector<std::string>& messages) {
    // The list only grows or reorders, so the keys it had are all written again.
    const std::size_t count = std::min<std::size_t>(messages.size(), kMaxRecentMessages);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string key = recentKey(int(i) + 1);
        const std::string line = encodeLine(messages[i]);
        if (file.ReadString(kMessages, key, "") != line) file.WriteString(kMessages, key, line);
    }
}

std::string encodeLine(std::string_view text) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The file's reader strips spaces at a value's ends.
        const bool edgeSpace = (c == ' ' || c == '\t') && (i == 0 || i + 1 == text.size());
        if (c == '\\') {
            line += "\\\\";
        } else if (c == '\n') {
            line += "\\n";
        } else if (c < 0x20 || c == 0x7F || edgeSpace) {
            line += "\\x";
            line += kHex[c >> 4];
            line += kHex[c & 0xF];
        } else {
            line += char(c);
        }
    }
    return line;
}

std::string decodeLine(std::string_view line) {
    std::string text;
    text.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\' || i + 1 == line.size()) {
            text += line[i];
            continue;
        }
        const char next = line[i + 1];
        if (next == '\\') {
            text += '\\';
            ++i;
        } else if (next == 'n') {
            text += '\n';
            ++i;
        } else if (next == 'x' && i + 3 < line.size() && hexValue(line[i + 2]) >= 0 &&
                   hexValue(line[i + 3]) >= 0) {
            text += char(hexValue(line[i + 2]) * 16 + hexValue(line[i + 3]));
            i += 3;
        } else {
            text += line[i];
        }
    }
    return text;
}

namespace {
constexpr char kNetwork[] = "Network";
}

TNetworkSettings readNetwork(const TSettingsFile& file) {
    TNetworkSettings n;
    n.Enabled = file.ReadBool(kNetwork, "Enabled", n.Enabled);
    n.Address = file.ReadString(kNetwork, "Address", n.Address);
    n.Port = file.ReadInteger(kNetwork, "Port", n.Port);
    if (n.Port < 1 || n.Port > 65535) n.Port = kDefaultStagePort;
    n.Token = file.ReadString(kNetwork, "Token", n.Token);
    n.OpenViewing = file.ReadBool(kNetwork, "OpenViewing", n.OpenViewing);
    return n;
}

void writeNetworkEnabled(TSettingsFile& file, bool on) { file.WriteBool(kNetwork, "Enabled", on); }

void writeNetworkToken(TSettingsFile& file, const std::string& token) {
    file.WriteString(kNetwork, "Token", token);
}

}  // namespace settings
