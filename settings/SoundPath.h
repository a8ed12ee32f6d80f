#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace settings {

// Splits a sound path into its folder, up to and including the last "/" (empty when there is
// none), and the file name after it; the two joined give the path back. In UTF-8 a "/" byte is
// never part of a longer character, so bytes are compared as they are.
std::pair<std::string, std::string> splitSoundPath(std::string_view path);

}  // namespace settings
