#include "settings/CompanionPath.h"

#include <filesystem>

#include "settings/Utf8Path.h"

namespace settings {

std::string companionPath(std::string_view exe, std::string_view ext) {
    const std::size_t slash = exe.rfind('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = exe.rfind('.');
    // A dot in a folder name is no extension: "/opt/app.d/tool" has its last dot at 8 but its name
    // starts at 11, so ".ini" is appended to the whole path.
    const std::size_t stemEnd =
        dot != std::string_view::npos && dot >= nameStart ? dot : exe.size();
    return std::string(exe.substr(0, stemEnd)) + std::string(ext);
}

std::string helpFilePath(std::string_view exe,
                         const std::function<bool(const std::string&)>& exists) {
    const std::string companion = companionPath(exe, ".hlp");
    if (exists(companion)) return companion;
    const std::filesystem::path program = pathFromUtf8(exe);
    const std::filesystem::path name =
        pathFromUtf8(companionPath(utf8FromPath(program.filename()), ".hlp"));
    const std::string installed = utf8FromPath(
        (program.parent_path() / ".." / "share" / "tocalet" / name).lexically_normal());
    return exists(installed) ? installed : companion;
}

std::string settingsFilePath(std::string_view exe, const SettingsPlace& place) {
    if (place.companionExists || (place.exeFolderWritable && !place.installed))
        return companionPath(exe, ".ini");
    const std::size_t slash = exe.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? exe : exe.substr(slash + 1);
    return place.configHome + "/tocalet/" + companionPath(name, ".ini");
}

}  // namespace settings
