/*
 * Cuts just after the last slash: "a/b.wav" gives "a/" and "b.wav", while "a/" gives an empty
 * name.
 */
#include "settings/SoundPath.h"

namespace settings {

std::pair<std::string, std::string> splitSoundPath(std::string_view path) {
    const std::size_t last = path.rfind('/');
    const std::size_t nameStart = last == std::string_view::npos ? 0 : last + 1;
    return {std::string(path.substr(0, nameStart)), std::string(path.substr(nameStart))};
}

}  // namespace settings
