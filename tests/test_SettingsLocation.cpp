#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/SettingsLocation.h"

namespace {

using settings::SettingsPlace;
namespace fs = std::filesystem;

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tocalet-path-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        if (!root.empty()) fs::remove_all(root);
    }

    fs::path root;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(TempFolder, SettingsPlaceForLooksAtTheFolderAndTheEnvironment) {
    const std::string exe = (root / "tocalet").string();
    ::setenv("HOME", "/home/u", 1);
    ::setenv("XDG_CONFIG_HOME", "/xdg", 1);
    SettingsPlace place = platform::settingsPlaceFor(exe);
    EXPECT_FALSE(place.companionExists);
    EXPECT_TRUE(place.exeFolderWritable);
    EXPECT_EQ(place.configHome, "/xdg");

    std::ofstream(root / "tocalet.ini").put('\n');
    EXPECT_TRUE(platform::settingsPlaceFor(exe).companionExists);

    place = platform::settingsPlaceFor((root / "missing" / "tocalet").string());
    EXPECT_FALSE(place.companionExists);
    EXPECT_FALSE(place.exeFolderWritable);

    for (const char* xdg : {"", "relative/config"}) {
        SCOPED_TRACE(xdg);
        ::setenv("XDG_CONFIG_HOME", xdg, 1);
        EXPECT_EQ(platform::settingsPlaceFor(exe).configHome, "/home/u/.config");
    }
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(platform::settingsPlaceFor(exe).configHome, "/home/u/.config");
}

TEST_F(TempFolder, ThePathsFollowWhatLiesBesideTheExecutable) {
    const std::string exe = (root / "tocalet").string();
    EXPECT_EQ(platform::settingsFilePathFor(exe), (root / "tocalet.ini").string());
    EXPECT_EQ(platform::helpFilePathFor(exe), (root / "tocalet.hlp").string());

    fs::create_directories(root / "share" / "tocalet");
    fs::create_directories(root / "bin");
    std::ofstream(root / "share" / "tocalet" / "tocalet.hlp").put('\n');
    EXPECT_EQ(platform::helpFilePathFor((root / "bin" / "tocalet").string()),
              (root / "share" / "tocalet" / "tocalet.hlp").string());
    EXPECT_TRUE(platform::pathExists((root / "bin").string()));
    EXPECT_FALSE(platform::pathExists((root / "none").string()));
}

}  // namespace
