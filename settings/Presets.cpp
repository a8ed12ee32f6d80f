#include "settings/Presets.h"

#include <algorithm>
#include <optional>

namespace settings {

namespace {

constexpr char kPresets[] = "Presets";
constexpr char kPresetPrefix[] = "Preset";
constexpr std::size_t kShownNameLength = 60;

std::string presetSection(int number) { return kPresetPrefix + std::to_string(number); }

std::string slotKey(const char* key, int slot) { return key + std::to_string(slot); }

std::string firstStartSound() { return core::TAlarmSchedule().SoundFile; }

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithName(std::string_view name, std::string_view prefix) {
    return name.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), name.begin(),
                      [](char a, char b) { return asciiLower(a) == asciiLower(b); });
}

// [Presets] and [Preset<digits>], in any letter case, as lookups compare names.
bool isPresetListSection(std::string_view name) {
    if (name.size() == std::string_view(kPresets).size() && startsWithName(name, kPresets))
        return true;
    const std::string_view digits = name.substr(std::min(name.size(), sizeof kPresetPrefix - 1));
    return startsWithName(name, kPresetPrefix) && !digits.empty() &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The number of characters of UTF-8 text, or nullopt when it is not UTF-8: a stray or missing
// continuation byte, an overlong form, a surrogate, or a code point past U+10FFFF.
std::optional<std::size_t> utf8Length(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            cp = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            cp = lead & 0x07;
        } else {
            return std::nullopt;
        }
        if (text.size() - i <= static_cast<std::size_t>(extra)) return std::nullopt;
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((c & 0xC0) != 0x80) return std::nullopt;
            cp = cp << 6 | (c & 0x3F);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return std::nullopt;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return count;
}

bool isControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

TPreset readPreset(const TSettingsFile& file, const std::string& section) {
    TPreset p;
    p.Name = file.ReadString(section, "Name", "");
    for (int n = 0; n < core::kSlots; ++n) {
        p.Alarms[n].Min = file.ReadInteger(section, slotKey("Min", n), 0);
        p.Alarms[n].Sec = file.ReadInteger(section, slotKey("Sec", n), 0);
        p.Alarms[n].Chk = file.ReadBool(section, slotKey("Chk", n), false);
        p.Bells[n] = std::clamp(file.ReadInteger(section, slotKey("Bells", n), kMinBells),
                                kMinBells, kMaxBells);
    }
    p.Sound = file.ReadString(section, "Sound", firstStartSound());
    p.Notify = file.ReadBool(section, "Notify", false);
    p.Remaining = file.ReadBool(section, "Remaining", false);
    p.LongCount = file.ReadBool(section, "LongCount", false);
    return p;
}

void writePreset(TSettingsFile& file, const std::string& section, const TPreset& p) {
    file.WriteString(section, "Name", p.Name);
    for (int n = 0; n < core::kSlots; ++n) {
        file.WriteInteger(section, slotKey("Min", n), p.Alarms[n].Min);
        file.WriteInteger(section, slotKey("Sec", n), p.Alarms[n].Sec);
        file.WriteBool(section, slotKey("Chk", n), p.Alarms[n].Chk);
        file.WriteInteger(section, slotKey("Bells", n),
                          std::clamp(p.Bells[n], kMinBells, kMaxBells));
    }
    file.WriteString(section, "Sound", p.Sound);
    file.WriteBool(section, "Notify", p.Notify);
    file.WriteBool(section, "Remaining", p.Remaining);
    file.WriteBool(section, "LongCount", p.LongCount);
}

std::string shownName(std::string_view name) {
    std::string shown;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        const bool starts = (c & 0xC0) != 0x80;
        if (starts && ++characters > kShownNameLength) return shown + "...";
        shown += isControl(name[i]) ? '?' : name[i];
    }
    return shown;
}

}  // namespace

bool sameSet(const TPreset& a, const TPreset& b) {
    for (int n = 0; n < core::kSlots; ++n) {
        if (a.Alarms[n].Min != b.Alarms[n].Min || a.Alarms[n].Sec != b.Alarms[n].Sec ||
            a.Alarms[n].Chk != b.Alarms[n].Chk || a.Bells[n] != b.Bells[n])
            return false;
    }
    return a.Sound == b.Sound && a.Notify == b.Notify && a.Remaining == b.Remaining &&
           a.LongCount == b.LongCount;
}

TPresetNameProblem presetNameProblem(std::string_view name) {
    if (name.empty()) return TPresetNameProblem::Empty;
    if (std::any_of(name.begin(), name.end(), isControl))
        return TPresetNameProblem::ControlCharacter;
    if (name.front() == ' ' || name.back() == ' ') return TPresetNameProblem::SpaceAtEnd;
    const std::optional<std::size_t> length = utf8Length(name);
    if (!length) return TPresetNameProblem::NotUtf8;
    if (*length > static_cast<std::size_t>(kMaxPresetNameLength))
        return TPresetNameProblem::TooLong;
    return TPresetNameProblem::None;
}

std::vector<TPreset> readyMadePresets() {
    TPreset talk;
    talk.Name = "学会発表";
    talk.Alarms = {{{12, 0, true}, {15, 0, true}, {20, 0, true}, {0, 0, false}}};
    talk.Bells = {1, 2, 3, kMinBells};
    talk.Sound = firstStartSound();
    TPreset exam;
    exam.Name = "試験";
    exam.Alarms = {{{80, 0, true}, {90, 0, true}, {0, 0, false}, {0, 0, false}}};
    exam.Sound = firstStartSound();
    exam.LongCount = true;
    return {talk, exam};
}

std::vector<TPreset> readPresets(const TSettingsFile& file) {
    const std::optional<std::int32_t> count =
        parseIniInteger(file.ReadString(kPresets, "Count", ""));
    if (!count) return readyMadePresets();
    std::vector<TPreset> presets;
    const int last = std::clamp(*count, 0, kMaxPresets);
    for (int k = 1; k <= last; ++k) {
        TPreset p = readPreset(file, presetSection(k));
        if (presetNameProblem(p.Name) != TPresetNameProblem::None) continue;
        if (findPreset(presets, p.Name)) continue;
        presets.push_back(std::move(p));
    }
    return presets;
}

void writePresets(TSettingsFile& file, const std::vector<TPreset>& presets) {
    if (presets.size() > static_cast<std::size_t>(kMaxPresets))
        throw SettingsError(writeErrorText());
    for (std::size_t i = 0; i < presets.size(); ++i) {
        if (presetNameProblem(presets[i].Name) != TPresetNameProblem::None)
            throw SettingsError(writeErrorText());
        for (std::size_t j = 0; j < i; ++j)
            if (presets[j].Name == presets[i].Name) throw SettingsError(writeErrorText());
    }
    file.RemoveSections(isPresetListSection);
    file.WriteInteger(kPresets, "Count", static_cast<std::int32_t>(presets.size()));
    for (std::size_t i = 0; i < presets.size(); ++i)
        writePreset(file, presetSection(static_cast<int>(i) + 1), presets[i]);
}

const TPreset* findPreset(const std::vector<TPreset>& presets, std::string_view name) {
    const auto it = std::find_if(presets.begin(), presets.end(),
                                 [&](const TPreset& p) { return p.Name == name; });
    return it == presets.end() ? nullptr : &*it;
}

void writePresetSet(TSettingsFile& file, const TPreset& preset) {
    writeOptions(file, preset.Alarms, preset.Sound);
    for (int n = 0; n < core::kSlots; ++n) writeBells(file, n, preset.Bells[n]);
    const std::pair<TSwitch, bool> switches[] = {{TSwitch::Notify, preset.Notify},
                                                 {TSwitch::Remaining, preset.Remaining},
                                                 {TSwitch::LongCount, preset.LongCount}};
    for (const auto& [which, on] : switches)
        if (readSwitch(file, which) != on) writeSwitch(file, which, on);
}

std::string missingPresetText(std::string_view name, const std::vector<TPreset>& presets) {
    std::string text = "no preset named '" + shownName(name) + "'";
    if (presets.empty()) return text + "; there are no presets.";
    text += "; the presets are:";
    for (std::size_t i = 0; i < presets.size(); ++i)
        text += (i == 0 ? " " : ", ") + presets[i].Name;
    return text + ".";
}

}  // namespace settings
