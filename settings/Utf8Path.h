#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace settings {

// Path text in this program is UTF-8 with "/" between its parts. A std::filesystem::path made
// from a std::string reads it in the system's narrow encoding, which on Windows is the ANSI code
// page and garbles a name such as "ツール"; these two convert explicitly. On Linux the bytes pass
// unchanged, UTF-8 or not; on Windows text that is not UTF-8 throws
// std::filesystem::filesystem_error.
std::filesystem::path pathFromUtf8(std::string_view text);
std::string utf8FromPath(const std::filesystem::path& path);

}  // namespace settings
