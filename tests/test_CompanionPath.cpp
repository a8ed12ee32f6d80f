#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "settings/CompanionPath.h"
#include "settings/SettingsFile.h"

namespace {

using settings::companionPath;
using settings::SettingsPlace;
namespace fs = std::filesystem;

TEST(CompanionPath, ReplacesTheExtensionOfTheFileName) {
    const struct {
        const char* name;
        const char* exe;
        const char* ext;
        const char* delimiters;
        const char* expected;
    } cases[] = {
        {"an extension is replaced", "C:\\Tools\\timer.exe", ".ini", "\\:", "C:\\Tools\\timer.ini"},
        {"no extension: appended", "D:\\tools\\timer", ".hlp", "\\:", "D:\\tools\\timer.hlp"},
        {"a dot in a folder is no extension", "D:\\old.files\\timer", ".hlp",
         "\\:", "D:\\old.files\\timer.hlp"},
        {"only the last extension", "D:\\tools\\timer.new.exe", ".hlp",
         "\\:", "D:\\tools\\timer.new.hlp"},
        {"a drive colon delimits", "C:timer.exe", ".ini", "\\:", "C:timer.ini"},
        {"a dot before the drive colon", "a.b:timer", ".ini", "\\:", "a.b:timer.ini"},
        {"a bare name", "timer.exe", ".ini", "/", "timer.ini"},
        {"slashes: an extension is replaced", "/opt/tools/timer.bin", ".ini", "/",
         "/opt/tools/timer.ini"},
        {"slashes: no extension", "/opt/tools/timer", ".hlp", "/", "/opt/tools/timer.hlp"},
        {"slashes: a dot in a folder", "/opt/old.files/timer", ".hlp", "/",
         "/opt/old.files/timer.hlp"},
        {"slashes: only the last extension", "/opt/tools/timer.new.exe", ".hlp", "/",
         "/opt/tools/timer.new.hlp"},
        {"a backslash is a plain character under /", "/opt/a.b\\timer", ".ini", "/", "/opt/a.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(companionPath(c.exe, c.ext, c.delimiters), c.expected);
    }
}

TEST(HelpFilePath, CompanionFirstThenTheInstalledCopyElseTheCompanion) {
    const struct {
        const char* name;
        const char* exe;
        std::vector<std::string> files;
        const char* expected;
    } cases[] = {
        {"only the companion", "/opt/t/Tocalet", {"/opt/t/Tocalet.hlp"}, "/opt/t/Tocalet.hlp"},
        {"both: the companion wins",
         "/usr/bin/Tocalet",
         {"/usr/bin/Tocalet.hlp", "/usr/share/tocalet/Tocalet.hlp"},
         "/usr/bin/Tocalet.hlp"},
        {"installed: the shared copy",
         "/usr/bin/Tocalet",
         {"/usr/share/tocalet/Tocalet.hlp"},
         "/usr/share/tocalet/Tocalet.hlp"},
        {"named after the executable, extension replaced",
         "/usr/local/bin/timer.bin",
         {"/usr/local/share/tocalet/timer.hlp", "/usr/local/share/tocalet/Tocalet.hlp"},
         "/usr/local/share/tocalet/timer.hlp"},
        {"neither: the companion, for the engine to name",
         "/usr/bin/Tocalet",
         {"/usr/share/tocalet/Other.hlp"},
         "/usr/bin/Tocalet.hlp"},
        {"an executable at the root",
         "/Tocalet",
         {"/share/tocalet/Tocalet.hlp"},
         "/share/tocalet/Tocalet.hlp"},
        {"a bare name looks one folder up",
         "Tocalet",
         {"../share/tocalet/Tocalet.hlp"},
         "../share/tocalet/Tocalet.hlp"},
        {"a dot folder in the path",
         "/opt/t/./bin/Tocalet",
         {"/opt/t/share/tocalet/Tocalet.hlp"},
         "/opt/t/share/tocalet/Tocalet.hlp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto exists = [&](const std::string& path) {
            return std::find(c.files.begin(), c.files.end(), path) != c.files.end();
        };
        EXPECT_EQ(settings::helpFilePath(c.exe, exists), c.expected);
    }
}

TEST(SettingsFilePath, CompanionUnlessTheFolderIsClosed) {
    const struct {
        const char* name;
        const char* exe;
        SettingsPlace place;
        const char* expected;
    } cases[] = {
        {"a writable folder: beside the executable",
         "/opt/tocalet/tocalet",
         {false, true, "/home/u/.config"},
         "/opt/tocalet/tocalet.ini"},
        {"an existing companion: beside the executable",
         "/usr/bin/tocalet.bin",
         {true, false, "/home/u/.config"},
         "/usr/bin/tocalet.ini"},
        {"neither: the per-user file",
         "/usr/bin/tocalet",
         {false, false, "/home/u/.config"},
         "/home/u/.config/tocalet/tocalet.ini"},
        {"the per-user file drops the extension",
         "/usr/old.d/timer.new.bin",
         {false, false, "/cfg"},
         "/cfg/tocalet/timer.new.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(settings::settingsFilePath(c.exe, c.place), c.expected);
    }
}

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
    SettingsPlace place = settings::settingsPlaceFor(exe);
    EXPECT_FALSE(place.companionExists);
    EXPECT_TRUE(place.exeFolderWritable);
    EXPECT_EQ(place.configHome, "/xdg");

    std::ofstream(root / "tocalet.ini").put('\n');
    EXPECT_TRUE(settings::settingsPlaceFor(exe).companionExists);

    place = settings::settingsPlaceFor((root / "missing" / "tocalet").string());
    EXPECT_FALSE(place.companionExists);
    EXPECT_FALSE(place.exeFolderWritable);

    for (const char* xdg : {"", "relative/config"}) {
        SCOPED_TRACE(xdg);
        ::setenv("XDG_CONFIG_HOME", xdg, 1);
        EXPECT_EQ(settings::settingsPlaceFor(exe).configHome, "/home/u/.config");
    }
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(settings::settingsPlaceFor(exe).configHome, "/home/u/.config");
}

TEST_F(TempFolder, EnsureParentFolderMakesTheMissingFolders) {
    const fs::path path = root / "config" / "tocalet" / "tocalet.ini";
    settings::ensureParentFolder(path.string());
    ASSERT_TRUE(fs::is_directory(path.parent_path()));
    struct stat st {};
    ASSERT_EQ(::stat(path.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(fs::exists(path));

    ASSERT_EQ(::chmod(path.parent_path().c_str(), 0750), 0);
    settings::ensureParentFolder(path.string());
    ASSERT_EQ(::stat(path.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u);

    std::ofstream(root / "file").put('\n');
    const fs::path blocked = root / "file" / "tocalet" / "tocalet.ini";
    try {
        settings::ensureParentFolder(blocked.string());
        ADD_FAILURE() << "no error";
    } catch (const settings::SettingsError& e) {
        EXPECT_EQ(std::string(e.what()), "ファイル " + blocked.string() + " を作成できません");
    }
}

}  // namespace
