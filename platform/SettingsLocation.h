#pragma once

#include <string>
#include <string_view>

#include "settings/CompanionPath.h"

namespace platform {

// Whether anything exists at path.
bool pathExists(const std::string& path);

// The user's home folder: $HOME when it is absolute, else the home of the effective user in the
// password database, else $HOME as it is.
std::string homeFolder();

// The place as this system has it: whether the companion file exists, whether the executable's
// folder is writable for this user, and the configuration home from the environment.
settings::SettingsPlace settingsPlaceFor(std::string_view exe);

// The settings file of the program at exe, worked out afresh for each use.
std::string settingsFilePathFor(std::string_view exe);

// The help file of the program at exe, as it lies on this system.
std::string helpFilePathFor(std::string_view exe);

}  // namespace platform
