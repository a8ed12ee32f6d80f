#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace settings {

// Paths here are UTF-8 text with "/" between their parts, on every system.

// The executable's path with its extension replaced by ext (".ini", ".hlp"). The extension is
// the text from the last "." after the last "/"; without one, ext is appended.
std::string companionPath(std::string_view exe, std::string_view ext);

// The help file: the companion ".hlp" when it exists; else, for an installed copy, the file of
// the same name in "<executable's folder>/../share/tocalet/" when that exists; else the
// companion, so that the engine names the file it misses.
std::string helpFilePath(std::string_view exe,
                         const std::function<bool(const std::string&)>& exists);

// Where the settings file lives. The companion ".ini" beside the executable is used when it
// exists (a portable copy, or a portable override of an installed one) or when the executable's
// folder is writable and the copy is not installed; otherwise the per-user file
// "<configHome>/tocalet/<executable name>.ini". An installed copy never creates a file beside
// itself, which its other users would then read and fail to save.
struct SettingsPlace {
    bool companionExists = false;
    bool exeFolderWritable = false;
    // $XDG_CONFIG_HOME, or "$HOME/.config" when that is unset, empty or relative
    std::string configHome;
    // The copy is installed: its data folder "<executable's folder>/../share/tocalet" exists.
    bool installed = false;
};
std::string settingsFilePath(std::string_view exe, const SettingsPlace& place);

}  // namespace settings
