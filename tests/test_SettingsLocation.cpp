/*
 * Checks, against a real file system and real environment variables, how the `platform` functions
 * choose the settings file and the help file for a given executable path. Each test gets a fresh
 * temporary folder that plays the install location, and HOME and XDG_CONFIG_HOME are put back
 * afterwards, so tests may overwrite both. The executable itself is not created: the tests pass
 * its path and shape what lies around it with folders, tiny files, owners and mode bits.
 * settingsPlaceFor reports the facts found there, and settingsFilePathFor gives the path that
 * follows from them.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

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

// The environment belongs to the whole process, so a value left behind by one test would reach the
// tests that run after it. TearDown therefore restores exactly what SetUp saved.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tocalet-path-XXXXXX").string();
        // mkdtemp writes the final name over the X characters in place, so the buffer must be
        // writable and root is set only after success. If it fails, root stays empty and TearDown
        // removes nothing.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            // An unset variable is kept as nullopt, distinct from an empty one, because restoring
            // it takes unsetenv rather than setenv with "".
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

    // A folder that does not exist gives two false answers, not an exception.
    place = platform::settingsPlaceFor((root / "missing" / "tocalet").string());
    EXPECT_FALSE(place.companionExists);
    EXPECT_FALSE(place.exeFolderWritable);

    // An empty or relative XDG_CONFIG_HOME counts as unset: "relative/config" still gives HOME
    // plus "/.config", here "/home/u/.config".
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
    // No help file lies in bin, so the lookup goes on to the sibling share folder, from
    // root/bin/tocalet to root/share/tocalet/tocalet.hlp.
    EXPECT_EQ(platform::helpFilePathFor((root / "bin" / "tocalet").string()),
              (root / "share" / "tocalet" / "tocalet.hlp").string());
    EXPECT_TRUE(platform::pathExists((root / "bin").string()));
    EXPECT_FALSE(platform::pathExists((root / "none").string()));
}

TEST_F(TempFolder, WithoutAnAbsoluteHomeTheAccountsHomeHolds) {
    const passwd* account = ::getpwuid(::geteuid());
    ASSERT_NE(account, nullptr);
    // getpwuid returns static storage that a later lookup may overwrite, so the home folder is
    // copied into a string before the calls under test.
    const std::string accountConfig = std::string(account->pw_dir) + "/.config";
    const std::string exe = (root / "tocalet").string();
    ::unsetenv("XDG_CONFIG_HOME");
    const struct {
        const char* name;
        std::optional<std::string> home;
        std::string expected;
    } cases[] = {
        {"HOME unset", std::nullopt, accountConfig},
        {"HOME empty", "", accountConfig},
        {"HOME relative", "home/u", accountConfig},
        {"HOME absolute", "/home/u", "/home/u/.config"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.home ? ::setenv("HOME", c.home->c_str(), 1) : ::unsetenv("HOME");
        EXPECT_EQ(platform::settingsPlaceFor(exe).configHome, c.expected);
    }
}

TEST_F(TempFolder, AnInstalledCopyUsesThePerUserFileUnlessOneLiesBesideIt) {
    fs::create_directories(root / "bin");
    const std::string exe = (root / "bin" / "tocalet").string();
    ::setenv("XDG_CONFIG_HOME", "/xdg", 1);
    EXPECT_FALSE(platform::settingsPlaceFor(exe).installed);
    EXPECT_EQ(platform::settingsFilePathFor(exe), (root / "bin" / "tocalet.ini").string());

    fs::create_directories(root / "share" / "tocalet");
    const settings::SettingsPlace place = platform::settingsPlaceFor(exe);
    EXPECT_TRUE(place.installed);
    // The folder is still writable, so the move to /xdg below comes from the share/tocalet folder
    // alone.
    EXPECT_TRUE(place.exeFolderWritable);
    EXPECT_EQ(platform::settingsFilePathFor(exe), "/xdg/tocalet/tocalet.ini");

    // A settings file beside the executable wins even over an installed layout.
    std::ofstream(root / "bin" / "tocalet.ini").put('\n');
    EXPECT_EQ(platform::settingsFilePathFor(exe), (root / "bin" / "tocalet.ini").string());
}

// access(W_OK) says yes to root for every folder; the mode bits say whose folder it is.
TEST_F(TempFolder, RootCountsAnotherUsersFolderAsClosed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const fs::path folder = root / "portable";
    fs::create_directory(folder);
    const std::string exe = (folder / "tocalet").string();
    ::setenv("XDG_CONFIG_HOME", "/xdg", 1);
    // The owner and group decide which write bit counts for root. With nobody as owner and group
    // 0, mode 0775 grants the write through the group bits; with nobody's own group, 0755 leaves
    // only r-x for others.
    const struct {
        const char* name;
        uid_t owner;
        gid_t group;
        fs::perms mode;
        bool writable;
    } cases[] = {
        {"root's own folder", 0, 0, fs::perms(0755), true},
        {"root's folder without a write bit", 0, 0, fs::perms(0555), false},
        {"a user's folder", nobody->pw_uid, nobody->pw_gid, fs::perms(0755), false},
        {"a user's folder open to root's group", nobody->pw_uid, 0, fs::perms(0775), true},
        {"a user's folder open to all", nobody->pw_uid, nobody->pw_gid, fs::perms(0777), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chown(folder.c_str(), c.owner, c.group), 0);
        fs::permissions(folder, c.mode);
        EXPECT_EQ(platform::settingsPlaceFor(exe).exeFolderWritable, c.writable);
        EXPECT_EQ(platform::settingsFilePathFor(exe),
                  c.writable ? (folder / "tocalet.ini").string() : "/xdg/tocalet/tocalet.ini");
    }
}

}  // namespace
