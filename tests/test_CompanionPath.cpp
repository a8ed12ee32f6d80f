#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "settings/CompanionPath.h"

namespace {

using settings::companionPath;
using settings::SettingsPlace;

// The extension runs from the last dot after the last slash to the end. Only / parts folders, so
// in /opt/a.b\timer the file name is a.b\timer; what follows its "a" goes, and /opt/a.ini is left.
TEST(CompanionPath, ReplacesTheExtensionOfTheFileName) {
    const struct {
        const char* name;
        const char* exe;
        const char* ext;
        const char* expected;
    } cases[] = {
        {"an extension is replaced", "/opt/tools/timer.bin", ".ini", "/opt/tools/timer.ini"},
        {"no extension: appended", "/opt/tools/timer", ".hlp", "/opt/tools/timer.hlp"},
        {"a dot in a folder is no extension", "/opt/old.files/timer", ".hlp",
         "/opt/old.files/timer.hlp"},
        {"only the last extension", "/opt/tools/timer.new.exe", ".hlp", "/opt/tools/timer.new.hlp"},
        {"a bare name", "timer.exe", ".ini", "timer.ini"},
        {"a hidden file's dot is its extension", "/opt/.timer", ".ini", "/opt/.ini"},
        {"a backslash is a plain character", "/opt/a.b\\timer", ".ini", "/opt/a.ini"},
        {"a colon is a plain character", "/opt/a.b:timer", ".ini", "/opt/a.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(companionPath(c.exe, c.ext), c.expected);
    }
}

TEST(HelpFilePath, CompanionFirstThenTheInstalledCopyElseTheCompanion) {
    const struct {
        const char* name;
        const char* exe;
        // The paths that exist in this case; their order does not matter, as they are only
        // searched.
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
        // Compares spelling, not places: /opt/t/./bin/../share/tocalet/Tocalet.hlp would not be
        // found. The dot-folder case therefore also holds the function to asking for the shortened
        // path.
        const auto exists = [&](const std::string& path) {
            return std::find(c.files.begin(), c.files.end(), path) != c.files.end();
        };
        EXPECT_EQ(settings::helpFilePath(c.exe, exists), c.expected);
    }
}

// UTF-8 text with "/" on every system: the Windows build must give the same answers, not the
// ANSI code page's reading of the bytes nor its own separator.
TEST(CompanionPath, KeepsFoldersOfAnyNameAsTheyAre) {
    const struct {
        const char* name;
        const char* exe;
        std::vector<std::string> files;
        const char* companion;
        const char* help;
    } cases[] = {
        {"a Japanese folder, installed",
         "C:/ツール/bin/Tocalet.exe",
         {"C:/ツール/share/tocalet/Tocalet.hlp"},
         "C:/ツール/bin/Tocalet.ini",
         "C:/ツール/share/tocalet/Tocalet.hlp"},
        {"a Japanese program name, installed",
         "/home/ユーザー/bin/タイマー",
         {"/home/ユーザー/share/tocalet/タイマー.hlp"},
         "/home/ユーザー/bin/タイマー.ini",
         "/home/ユーザー/share/tocalet/タイマー.hlp"},
        {"Latin-1 letters and spaces, installed",
         "/opt/Zeitmesser für Vorträge/bin/../bin/Zähler.exe",
         {"/opt/Zeitmesser für Vorträge/share/tocalet/Zähler.hlp"},
         "/opt/Zeitmesser für Vorträge/bin/../bin/Zähler.ini",
         "/opt/Zeitmesser für Vorträge/share/tocalet/Zähler.hlp"},
        {"spaces, portable",
         "C:/Program Files/Tocalet 1.0/Tocalet.exe",
         {"C:/Program Files/Tocalet 1.0/Tocalet.hlp"},
         "C:/Program Files/Tocalet 1.0/Tocalet.ini",
         "C:/Program Files/Tocalet 1.0/Tocalet.hlp"},
        {"a Japanese folder, no help at all",
         "C:/ツール/bin/Tocalet.exe",
         {},
         "C:/ツール/bin/Tocalet.ini",
         "C:/ツール/bin/Tocalet.hlp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(companionPath(c.exe, ".ini"), c.companion);
        EXPECT_EQ(settings::settingsFilePath(c.exe, {false, true, "/cfg", false}), c.companion);
        const auto exists = [&](const std::string& path) {
            return std::find(c.files.begin(), c.files.end(), path) != c.files.end();
        };
        EXPECT_EQ(settings::helpFilePath(c.exe, exists), c.help);
    }
}

// An existing companion wins even for an installed copy; next comes a writable folder, unless the
// copy is installed; otherwise the per-user file. That one keeps the executable's name:
// /usr/old.d/timer.new.bin with /cfg gives /cfg/tocalet/timer.new.ini.
TEST(SettingsFilePath, CompanionUnlessTheFolderIsClosedOrTheCopyInstalled) {
    const struct {
        const char* name;
        const char* exe;
        // Filled by position: companion exists, folder writable, per-user configuration folder,
        // installed. The first two are both flags, so swapping them in the struct would still
        // compile and turn the rows' meaning round.
        SettingsPlace place;
        const char* expected;
    } cases[] = {
        {"a writable folder: beside the executable",
         "/opt/tocalet/tocalet",
         {false, true, "/home/u/.config", false},
         "/opt/tocalet/tocalet.ini"},
        {"an existing companion: beside the executable",
         "/usr/bin/tocalet.bin",
         {true, false, "/home/u/.config", false},
         "/usr/bin/tocalet.ini"},
        {"neither: the per-user file",
         "/usr/bin/tocalet",
         {false, false, "/home/u/.config", false},
         "/home/u/.config/tocalet/tocalet.ini"},
        {"the per-user file drops the extension",
         "/usr/old.d/timer.new.bin",
         {false, false, "/cfg", false},
         "/cfg/tocalet/timer.new.ini"},
        {"installed in a writable folder (root's /usr/bin): the per-user file",
         "/usr/bin/tocalet",
         {false, true, "/root/.config", true},
         "/root/.config/tocalet/tocalet.ini"},
        {"installed with a file beside it: that file, the portable override",
         "/usr/bin/tocalet",
         {true, true, "/root/.config", true},
         "/usr/bin/tocalet.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(settings::settingsFilePath(c.exe, c.place), c.expected);
    }
}

}  // namespace
