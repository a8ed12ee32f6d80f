#include <gtest/gtest.h>

#include "settings/ScreenChoice.h"

namespace {

using settings::findScreen;
using settings::screenKey;
using settings::screenLabel;

// Two X screens of one display, both called "screen" by Qt, with an output of its own name.
const std::vector<std::string> kScreens = {"screen", "HDMI-1", "screen"};

TEST(ScreenChoice, EachScreenHasAKeyThatFindsItAgainAndALabelOfItsOwn) {
    const struct {
        const char* name;
        std::size_t index;
        const char* key;
        const char* label;
    } cases[] = {
        {"the first of a repeated name keeps the plain name", 0, "screen", "screen 1"},
        {"a name of its own is the name", 1, "HDMI-1", "HDMI-1"},
        {"the second of a name is numbered", 2, "screen#2", "screen 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(screenKey(kScreens, c.index), c.key);
        EXPECT_EQ(findScreen(kScreens, c.key), c.index);
        EXPECT_EQ(screenLabel(kScreens, c.index), c.label);
    }
}

TEST(ScreenChoice, StoredKeysFindTheirScreenOrNone) {
    const struct {
        const char* name;
        std::vector<std::string> screens;
        const char* key;
        std::optional<std::size_t> found;
    } cases[] = {
        {"a name written before numbering", {"screen", "screen"}, "screen", 0},
        {"the second of two", {"screen", "screen"}, "screen#2", 1},
        {"a third that is gone", {"screen", "screen"}, "screen#3", std::nullopt},
        {"a number for a name that does not repeat", {"screen"}, "screen#2", std::nullopt},
        {"a name that is gone", {"screen"}, "HDMI-9", std::nullopt},
        {"nothing stored", {"screen"}, "", std::nullopt},
        {"a name that holds a hash itself", {"Dell#2", "Dell"}, "Dell#2", 0},
        {"no number after the hash", {"screen", "screen"}, "screen#", std::nullopt},
        {"not a number", {"screen", "screen"}, "screen#x", std::nullopt},
        {"number 1 is the plain name", {"screen", "screen"}, "screen#1", std::nullopt},
        {"number 0", {"screen", "screen"}, "screen#0", std::nullopt},
        {"a number past any size",
         {"screen", "screen"},
         "screen#99999999999999999999999",
         std::nullopt},
        {"only a hash and a number", {"screen"}, "#2", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(findScreen(c.screens, c.key), c.found);
    }
}

}  // namespace
