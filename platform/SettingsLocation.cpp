/*
 * Gathers what the choice of the settings and help files depends on: the executable's folder, the
 * environment and the password database. settingsPlaceFor collects the facts, and the settings
 * functions turn them into a path. Nothing is kept between calls.
 */
#include "platform/SettingsLocation.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/Environment.h"
#include "platform/FileRights.h"

namespace platform {

bool pathExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string homeFolder() {
    const std::string home = environment("HOME");
    if (home.starts_with('/')) return home;
    // Without a usable HOME (a service, a stripped environment) the account's own home holds.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives 0 with found left null, so both are tested. pw_dir points into
    // buffer, and the returned string copies it before buffer goes.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
        return found->pw_dir;
    return home;
}

settings::SettingsPlace settingsPlaceFor(std::string_view exe) {
    const std::size_t slash = exe.rfind('/');
    // The folder of /opt/x/tocalet is /opt/x, that of /tocalet is the root, and a bare name means
    // the current folder.
    const std::string folder = slash == std::string_view::npos ? "."
                               : slash == 0                    ? "/"
                                                               : std::string(exe.substr(0, slash));
    settings::SettingsPlace place;
    place.companionExists = pathExists(settings::companionPath(exe, ".ini"));
    struct stat st {};
    place.exeFolderWritable =
        ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && mayWrite(st);
    // For an executable in /usr/bin this looks for /usr/share/tocalet.
    place.installed =
        ::stat((folder + "/../share/tocalet").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    place.configHome = environment("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base directory rules say.
    if (!place.configHome.starts_with('/')) place.configHome = homeFolder() + "/.config";
    return place;
}

std::string settingsFilePathFor(std::string_view exe) {
    return settings::settingsFilePath(exe, settingsPlaceFor(exe));
}

std::string helpFilePathFor(std::string_view exe) {
    return settings::helpFilePath(exe, pathExists);
}

}  // namespace platform
