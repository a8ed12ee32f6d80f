#include "settings/ScreenChoice.h"

#include <algorithm>
#include <charconv>

namespace settings {

namespace {

// How many screens up to index have its name: 1 for the first of a name.
std::size_t ordinal(const std::vector<std::string>& names, std::size_t index) {
    const auto end = names.begin() + static_cast<std::ptrdiff_t>(index);
    return static_cast<std::size_t>(std::count(names.begin(), end, names[index])) + 1;
}

}  // namespace

std::string screenLabel(const std::vector<std::string>& names, std::size_t index) {
    if (index >= names.size()) return {};
    if (std::count(names.begin(), names.end(), names[index]) == 1) return names[index];
    return names[index] + ' ' + std::to_string(ordinal(names, index));
}

std::string screenKey(const std::vector<std::string>& names, std::size_t index) {
    if (index >= names.size()) return {};
    const std::size_t n = ordinal(names, index);
    if (n == 1) return names[index];
    return names[index] + '#' + std::to_string(n);
}

std::optional<std::size_t> findScreen(const std::vector<std::string>& names, std::string_view key) {
    if (key.empty()) return std::nullopt;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == key) return i;
    const std::size_t hash = key.rfind('#');
    if (hash == std::string_view::npos || hash == 0) return std::nullopt;
    const std::string_view name = key.substr(0, hash);
    const std::string_view digits = key.substr(hash + 1);
    std::size_t wanted = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), wanted);
    if (error != std::errc() || end != digits.data() + digits.size() || wanted < 2)
        return std::nullopt;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name && --wanted == 0) return i;
    return std::nullopt;
}

}  // namespace settings
