#include "platform/SettingsLocation.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/Environment.h"

namespace platform {

bool pathExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

settings::SettingsPlace settingsPlaceFor(std::string_view exe) {
    const std::size_t slash = exe.rfind('/');
    const std::string folder = slash == std::string_view::npos ? "."
                               : slash == 0                    ? "/"
                                                               : std::string(exe.substr(0, slash));
    settings::SettingsPlace place;
    place.companionExists = pathExists(settings::companionPath(exe, ".ini"));
    place.exeFolderWritable = ::access(folder.c_str(), W_OK) == 0;
    place.configHome = environment("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base directory rules say.
    if (!place.configHome.starts_with('/')) place.configHome = environment("HOME") + "/.config";
    return place;
}

std::string settingsFilePathFor(std::string_view exe) {
    return settings::settingsFilePath(exe, settingsPlaceFor(exe));
}

std::string helpFilePathFor(std::string_view exe) {
    return settings::helpFilePath(exe, pathExists);
}

}  // namespace platform
