#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace settings {

// The executable's path with its extension replaced by ext (".ini", ".hlp"). The extension is
// the text from the last "." after the last delimiter; without one, ext is appended.
std::string companionPath(std::string_view exe, std::string_view ext, std::string_view delimiters);

// The help file: the companion ".hlp" when it exists; else, for an installed copy, the file of
// the same name in "<executable's folder>/../share/tocalet/" when that exists; else the
// companion, so that the engine names the file it misses.
std::string helpFilePath(std::string_view exe,
                         const std::function<bool(const std::string&)>& exists);

// Whether anything exists at path.
bool pathExists(const std::string& path);

// Where the settings file lives. The companion ".ini" beside the executable is used when it
// exists or when the executable's folder is writable (a portable copy); otherwise the per-user
// file "<configHome>/tocalet/<executable name>.ini", so that an installed copy can save.
struct SettingsPlace {
    bool companionExists = false;
    bool exeFolderWritable = false;
    // $XDG_CONFIG_HOME, or "$HOME/.config" when that is unset, empty or relative
    std::string configHome;
};
std::string settingsFilePath(std::string_view exe, const SettingsPlace& place);

// The place as this system has it: whether the companion file exists, whether the executable's
// folder is writable for this user, and the configuration home from the environment.
SettingsPlace settingsPlaceFor(std::string_view exe);

// Creates the missing folders above path (mode 0700), so that the first save of the per-user
// file can succeed. Throws SettingsError(createErrorText(path)) when a folder cannot be made.
void ensureParentFolder(const std::string& path);

}  // namespace settings
