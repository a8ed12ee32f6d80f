// Loads arbitrary bytes, reads and writes the way the program does, and checks that a saved
// document loads back to the same bytes: saving what was loaded twice changes nothing. The
// presets read from any file can be written back, and read back as they were.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "settings/Presets.h"
#include "settings/SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    settings::TSettingsFile file = settings::TSettingsFile::fromBytes("fuzz.ini", bytes);

    const std::int32_t left = file.ReadInteger("Window", "Left", 100);
    const bool onTop = file.ReadBool("window", "StayOnTop", false);
    const std::string sound = file.ReadString("Config", "Sound", "chimes.wav");
    for (const char* section : {"Alarm0", "alarm3"}) {
        const std::int32_t min = file.ReadInteger(section, "Min", 0);
        file.WriteInteger(section, "Min", min == INT32_MIN ? min : -min);
        file.WriteBool(section, "chk", !file.ReadBool(section, "Chk", false));
    }
    file.WriteInteger("WINDOW", "Left", left);
    file.WriteBool("Window", "StayOnTop", onTop);
    file.WriteString("Config", "Sound", sound);
    if (!file.sections().empty()) {
        const auto& first = file.sections().front();
        file.WriteString(first.name, "Extra", first.lines.empty() ? "" : first.lines.back().value);
    }

    const std::vector<settings::TPreset> presets = settings::readPresets(file);
    settings::writePresets(file, presets);
    const std::vector<settings::TPreset> back =
        settings::readPresets(settings::TSettingsFile::fromBytes("fuzz.ini", file.serialize()));
    if (back.size() != presets.size()) std::abort();
    for (std::size_t i = 0; i < back.size(); ++i)
        if (back[i].Name != presets[i].Name || !settings::sameSet(back[i], presets[i]))
            std::abort();

    const std::string saved = file.serialize();
    const std::string savedAgain =
        settings::TSettingsFile::fromBytes("fuzz.ini", saved).serialize();
    if (saved != savedAgain) std::abort();
    return 0;
}
