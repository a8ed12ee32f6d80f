#include "settings/CompanionPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "settings/SettingsFile.h"

namespace settings {

std::string companionPath(std::string_view exe, std::string_view ext, std::string_view delimiters) {
    const std::size_t delimiter = exe.find_last_of(delimiters);
    const std::size_t nameStart = delimiter == std::string_view::npos ? 0 : delimiter + 1;
    const std::size_t dot = exe.rfind('.');
    const std::size_t stemEnd =
        dot != std::string_view::npos && dot >= nameStart ? dot : exe.size();
    return std::string(exe.substr(0, stemEnd)) + std::string(ext);
}

std::string helpFilePath(std::string_view exe,
                         const std::function<bool(const std::string&)>& exists) {
    const std::string companion = companionPath(exe, ".hlp", "/");
    if (exists(companion)) return companion;
    const std::filesystem::path program(exe);
    const std::string installed = (program.parent_path() / ".." / "share" / "tocalet" /
                                   companionPath(program.filename().string(), ".hlp", "/"))
                                      .lexically_normal()
                                      .string();
    return exists(installed) ? installed : companion;
}

bool pathExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string settingsFilePath(std::string_view exe, const SettingsPlace& place) {
    if (place.companionExists || place.exeFolderWritable) return companionPath(exe, ".ini", "/");
    const std::size_t slash = exe.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? exe : exe.substr(slash + 1);
    return place.configHome + "/tocalet/" + companionPath(name, ".ini", "/");
}

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

SettingsPlace settingsPlaceFor(std::string_view exe) {
    const std::size_t slash = exe.rfind('/');
    const std::string folder = slash == std::string_view::npos ? "."
                               : slash == 0                    ? "/"
                                                               : std::string(exe.substr(0, slash));
    struct stat st {};
    SettingsPlace place;
    place.companionExists = ::stat(companionPath(exe, ".ini", "/").c_str(), &st) == 0;
    place.exeFolderWritable = ::access(folder.c_str(), W_OK) == 0;
    place.configHome = environment("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base directory rules say.
    if (!place.configHome.starts_with('/')) place.configHome = environment("HOME") + "/.config";
    return place;
}

void ensureParentFolder(const std::string& path) {
    const std::size_t end = path.rfind('/');
    if (end == std::string::npos || end == 0) return;
    for (std::size_t slash = path.find('/', 1); slash <= end; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        struct stat st {};
        if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            throw SettingsError(createErrorText(path));
        }
    }
    struct stat st {};
    if (::stat(path.substr(0, end).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        throw SettingsError(createErrorText(path));
    }
}

}  // namespace settings
