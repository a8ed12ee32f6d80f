#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "settings/SettingsFile.h"
#include "settings/TocaletSettings.h"

namespace settings {

// A named set of what the options dialog and the three 拡張 switches set: the four alarms with
// their bell counts, the sound, Notify, Remaining and LongCount.
struct TPreset {
    std::string Name;
    TAlarms Alarms{};
    std::array<int, core::kSlots> Bells{kMinBells, kMinBells, kMinBells, kMinBells};
    std::string Sound;
    bool Notify = false;
    bool Remaining = false;
    bool LongCount = false;
};

// Whether two presets set the same, whatever their names.
bool sameSet(const TPreset& a, const TPreset& b);

inline constexpr int kMaxPresets = 100;
// In characters: a name is a menu item, not a note.
inline constexpr int kMaxPresetNameLength = 40;

// Why a name cannot be a preset's. A name must come back from the file as it went in, so it
// holds no control character (a line break would end its line) and no space at either end
// (loading strips those), and it is UTF-8, as every text of the program is.
enum class TPresetNameProblem { None, Empty, TooLong, ControlCharacter, SpaceAtEnd, NotUtf8 };
TPresetNameProblem presetNameProblem(std::string_view name);

// 学会発表 (12:00, 15:00 and 20:00 ringing 1, 2 and 3 bells) and 試験 (80:00 and 90:00 under the
// long count), both with the sound of a first start. They live in no file until the user changes
// the list.
std::vector<TPreset> readyMadePresets();

// The presets in their menu order. A file whose [Presets] has no readable Count has never had
// its list changed: that is the ready-made list. Otherwise [Preset1] to [Preset<Count>] (Count
// taken into 0..kMaxPresets), each with Name, Min<n>, Sec<n>, Chk<n>, Bells<n> for slot n, Sound,
// Notify, Remaining and LongCount. Missing or unreadable values read as an empty row, one bell,
// the first start's sound and off; bell counts are taken into 1..3. A section that is missing,
// whose name presetNameProblem refuses, or whose name an earlier one has, is left out.
std::vector<TPreset> readPresets(const TSettingsFile& file);

// Puts the list in the file in place of its preset sections: [Presets] and every [Preset<digits>]
// go, and [Presets] with Count, then [Preset1] on, are appended, each with all of its keys.
// Throws SettingsError(writeErrorText()) for a name that presetNameProblem refuses or that comes
// twice, or for more than kMaxPresets, and leaves the document as it was.
void writePresets(TSettingsFile& file, const std::vector<TPreset>& presets);

// The preset of exactly that name, or null.
const TPreset* findPreset(const std::vector<TPreset>& presets, std::string_view name);

// What loading a preset writes, as the options dialog's OK writes (Min, Sec, Chk of [Alarm0] to
// [Alarm3], [Config] Sound, and Bells where the count differs from the file's) and as the menu
// items write the three switches: each key only where it changes what the file reads.
void writePresetSet(TSettingsFile& file, const TPreset& preset);

// The standard error text for a name that no preset has, with the names there are. The name is
// shown with its control characters as "?" and cut short, whatever was asked for.
std::string missingPresetText(std::string_view name, const std::vector<TPreset>& presets);

}  // namespace settings
