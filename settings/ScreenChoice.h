#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

// How [Audience] Screen tells one screen of several: by its name, and where several screens
// share that name (each X screen of one display is called "screen") by its place among them,
// "screen#2" for the second. The first of a name keeps the plain name, so that a file written
// before reads as it did and one with a single screen of each name is written as before.
std::string screenKey(const std::vector<std::string>& names, std::size_t index);

// The screen a stored key names, by its index in names: a name that is there exactly (the first
// screen of it), else "NAME#N" for the Nth screen called NAME; nullopt for one that is gone.
std::optional<std::size_t> findScreen(const std::vector<std::string>& names, std::string_view key);

// The screen's name as a menu shows it: numbered among the screens that share it, "screen 2".
std::string screenLabel(const std::vector<std::string>& names, std::size_t index);

}  // namespace settings
