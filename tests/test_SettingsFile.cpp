#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "settings/SettingsFile.h"

extern char** environ;

namespace {

using namespace std::string_view_literals;
using settings::SettingsError;
using settings::TSettingsFile;
namespace fs = std::filesystem;

TSettingsFile load(std::string_view bytes) { return TSettingsFile::fromBytes("unused.ini", bytes); }

// What the options dialog's OK writes for 5:00 ringing, 8:00 silent, 10:00 ringing, slot 3 unset.
void writeOptionsOk(TSettingsFile& file) {
    const struct {
        int min;
        bool chk;
    } slots[] = {{5, true}, {8, false}, {10, true}, {0, false}};
    for (int n = 0; n < 4; ++n) {
        const std::string section = "Alarm" + std::to_string(n);
        file.WriteInteger(section, "Min", slots[n].min);
        file.WriteInteger(section, "Sec", 0);
        file.WriteBool(section, "Chk", slots[n].chk);
    }
    file.WriteString("Config", "Sound", "C:\\WINDOWS\\Media\\chimes.wav");
}

// What a close request writes for a window at 640, 20 of 300 by 80, stay-on-top on.
void writeCloseRequest(TSettingsFile& file) {
    file.WriteInteger("Window", "Left", 640);
    file.WriteInteger("Window", "Top", 20);
    file.WriteInteger("Window", "Width", 300);
    file.WriteInteger("Window", "Height", 80);
    file.WriteBool("window", "StayOnTop", true);
    file.WriteBool("window", "pumBsNone", false);
}

constexpr std::string_view closeRequestFile =
    "[Window]\r\nLeft=640\r\nTop=20\r\nWidth=300\r\nHeight=80\r\nStayOnTop=1\r\npumBsNone=0\r\n"
    "\r\n";

constexpr std::string_view sampleFile =
    "[Alarm0]\r\nMin=5\r\nSec=0\r\nChk=1\r\n\r\n"
    "[Alarm1]\r\nMin=8\r\nSec=0\r\nChk=0\r\n\r\n"
    "[Alarm2]\r\nMin=10\r\nSec=0\r\nChk=1\r\n\r\n"
    "[Alarm3]\r\nMin=0\r\nSec=0\r\nChk=0\r\n\r\n"
    "[Config]\r\nSound=C:\\WINDOWS\\Media\\chimes.wav\r\n\r\n"
    "[Window]\r\nLeft=640\r\nTop=20\r\nWidth=300\r\nHeight=80\r\nStayOnTop=1\r\npumBsNone=0\r\n"
    "\r\n";

TEST(ParseIniInteger, AcceptsOnlyTheIntegerGrammar) {
    const std::string manyDigits(10000, '9');
    const std::string manyZeros = std::string(10000, '0') + "7";
    const struct {
        const char* name;
        std::string text;
        std::optional<std::int32_t> expected;
    } cases[] = {
        {"leading spaces are skipped", "   42", 42},
        {"a tab is not a space", "\t42", std::nullopt},
        {"nothing may follow", "42 ", std::nullopt},
        {"spaces before a hex prefix", "  $1e", 30},
        {"ten thousand digits do not overflow", manyDigits, std::nullopt},
        {"ten thousand digits after a sign", "-" + manyDigits, std::nullopt},
        {"ten thousand hex digits", "$" + manyDigits, std::nullopt},
        {"leading zeros count for nothing", manyZeros, 7},
        {"hex digits after 0x only", "0x1G", std::nullopt},
        {"eight hex digits after 0X", "0XffffFFFF", -1},
        {"sign alone", "+", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(settings::parseIniInteger(c.text), c.expected);
    }
}

TEST(SettingsFileRead, IntegerForms) {
    const std::int32_t def = 99;
    const struct {
        const char* name;
        const char* line;
        std::int32_t expected;
    } cases[] = {
        {"0x prefix", "Min=0x1E", 30},
        {"$ prefix", "Min=$1E", 30},
        {"x prefix", "Min=x1E", 30},
        {"X prefix, lower-case digits", "Min=X1e", 30},
        {"0X prefix", "Min=0X1E", 30},
        {"hex digits without a prefix", "Min=1E", def},
        {"a trailing unit", "Min=30s", def},
        {"all 32 bits set", "Min=$FFFFFFFF", -1},
        {"the button-face colour", "Min=$8000000F", -2147483633},
        {"a ninth hex digit", "Min=$123456789", def},
        {"a prefix without digits", "Min=$", def},
        {"0x without digits", "Min=0x", def},
        {"a signed hex number", "Min=-$1E", def},
        {"largest int32", "Min=2147483647", INT32_MAX},
        {"one above int32", "Min=2147483648", def},
        {"smallest int32", "Min=-2147483648", INT32_MIN},
        {"one below int32", "Min=-2147483649", def},
        {"a plus sign", "Min=+12", 12},
        {"a sign alone", "Min=-", def},
        {"a space inside", "Min=1 2", def},
        {"a decimal point", "Min=1.5", def},
        {"an empty value", "Min=", def},
        {"spaces around the equals sign", "Min = 7", 7},
        {"a key in another letter case", "min=7", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = "[Alarm0]\r\n" + std::string(c.line) + "\r\n";
        EXPECT_EQ(load(bytes).ReadInteger("Alarm0", "Min", def), c.expected);
    }
}

TEST(SettingsFileRead, FlagsAreIntegersNotZero) {
    const struct {
        const char* name;
        const char* bytes;
        bool def;
        bool expected;
    } cases[] = {
        {"2 rings", "[Alarm0]\r\nChk=2\r\n", false, true},
        {"-1 rings", "[Alarm0]\r\nChk=-1\r\n", false, true},
        {"hex rings", "[Alarm0]\r\nChk=$10\r\n", false, true},
        {"0 is off against a default of on", "[Alarm0]\r\nChk=0\r\n", true, false},
        {"yes gives the default off", "[Alarm0]\r\nChk=yes\r\n", false, false},
        {"yes gives the default on", "[Alarm0]\r\nChk=yes\r\n", true, true},
        {"a missing key gives the default on", "[Alarm0]\r\nMin=1\r\n", true, true},
        {"a missing section gives the default on", "", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load(c.bytes).ReadBool("Alarm0", "Chk", c.def), c.expected);
    }
}

TEST(SettingsFileRead, LoadingAndLookup) {
    const struct {
        const char* name;
        std::string_view bytes;
        const char* section;
        const char* key;
        std::string_view expected;
    } cases[] = {
        {"spaces around the key and value are stripped", "[Alarm0]\r\nMin = 7\r\n", "Alarm0", "Min",
         "7"},
        {"control bytes count as spaces", "[Config]\r\n\t\x01Sound\x1f=\x7f\t \r\n", "Config",
         "Sound", "\x7f"},
        {"bytes above 127 are not stripped", "[Config]\r\nSound=\xa0x\xa0\r\n", "Config", "Sound",
         "\xa0x\xa0"},
        {"the value holds every = after the first", "[Config]\r\nSound=a=b==c\r\n", "Config",
         "Sound", "a=b==c"},
        {"an empty value is not the default", "[Config]\r\nSound=\r\n", "Config", "Sound", ""},
        {"keys ignore letter case", "[Alarm0]\r\nmin=7\r\n", "Alarm0", "MIN", "7"},
        {"sections ignore letter case", "[window]\r\nLeft=3\r\n", "Window", "Left", "3"},
        {"the header name is stripped", "[ Config\t]\r\nSound=s\r\n", "Config", "Sound", "s"},
        {"the last key of a section wins", "[Alarm0]\r\nMin=1\r\nMIN=2\r\nSec=3\r\n", "Alarm0",
         "Min", "2"},
        {"the last of two sections wins, even without the key",
         "[Alarm0]\r\nMin=1\r\n[Alarm0]\r\nSec=2\r\n", "Alarm0", "Min", "<default>"},
        {"the last of two sections is read", "[Alarm0]\r\nMin=1\r\n[alarm0]\r\nMin=2\r\n", "Alarm0",
         "Min", "2"},
        {"text before the first section is no entry", "Min=1\r\n[Alarm0]\r\n", "Alarm0", "Min",
         "<default>"},
        {"a comment is no entry", "[Alarm0]\r\n ; Min=1\r\n", "Alarm0", "Min", "<default>"},
        {"a bare line is no key", "[Config]\r\nSound\r\n", "Config", "Sound", "<default>"},
        {"an unclosed header is a bare line of the section before",
         "[Config]\r\n[Alarm0\r\nSound=s\r\n", "Config", "Sound", "s"},
        {"CR ends a line", "[Config]\rSound=s\rX=1\r", "Config", "Sound", "s"},
        {"LF ends a line", "[Config]\nSound=s\nX=1\n", "Config", "Sound", "s"},
        {"CR LF ends a line", "[Config]\r\nSound=s\r\nX=1\r\n", "Config", "Sound", "s"},
        {"LF CR ends two lines", "[Config]\n\rSound=s\n\r", "Config", "Sound", "s"},
        {"the last line needs no end", "[Config]\r\nSound=s", "Config", "Sound", "s"},
        {"a NUL ends the value", "[Config]\r\nSound=ab\0cd\r\n"sv, "Config", "Sound", "ab"},
        {"a NUL ends the text", "[Config]\r\nX=1\0\r\nSound=s\r\n"sv, "Config", "Sound",
         "<default>"},
        {"UTF-8 is kept", "[Config]\r\nSound=/home/ユーザー/音.wav\r\n", "Config", "Sound",
         "/home/ユーザー/音.wav"},
        {"invalid UTF-8 is kept", "[Config]\r\nSound=\xff\xfe\x80\xc3.wav\r\n", "Config", "Sound",
         "\xff\xfe\x80\xc3.wav"},
        {"invalid UTF-8 in names is kept", "[\xff\xfe]\r\n\x80=\x81\r\n", "\xff\xfe", "\x80",
         "\x81"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load(c.bytes).ReadString(c.section, c.key, "<default>"), c.expected);
    }
}

TEST(SettingsFileSerialize, KeepsWhatWasLoadedAndDropsTheRest) {
    const struct {
        const char* name;
        std::string_view bytes;
        std::string_view expected;
    } cases[] = {
        {"an empty file", "", ""},
        {"spaces around = are gone", "[Alarm0]\r\n  Min = 7 \r\n", "[Alarm0]\r\nMin=7\r\n\r\n"},
        {"unknown sections and bare lines survive",
         "[Config]\r\nSound=s\r\nhello\r\n[Notes]\r\na=b\r\n",
         "[Config]\r\nSound=s\r\nhello\r\n\r\n[Notes]\r\na=b\r\n\r\n"},
        {"comments and blank lines vanish", "[Config]\r\n; comment\r\n\r\n   \r\nSound=s\r\n\r\n",
         "[Config]\r\nSound=s\r\n\r\n"},
        {"text before the first section vanishes", "junk\r\nMin=1\r\n[Alarm0]\r\nMin=2\r\n",
         "[Alarm0]\r\nMin=2\r\n\r\n"},
        {"a header keeps its spelling", "[window]\r\nLeft=1\r\n", "[window]\r\nLeft=1\r\n\r\n"},
        {"repeated sections and keys all remain",
         "[Alarm0]\r\nMin=1\r\nMin=2\r\n[Alarm0]\r\nMin=3\r\n",
         "[Alarm0]\r\nMin=1\r\nMin=2\r\n\r\n[Alarm0]\r\nMin=3\r\n\r\n"},
        {"an empty section stays", "[Empty]\r\n[ ]\r\n", "[Empty]\r\n\r\n[]\r\n\r\n"},
        {"CR and LF become CR LF", "[A]\rx=1\ny=2\r\n", "[A]\r\nx=1\r\ny=2\r\n\r\n"},
        {"bytes are kept as they are", "[Config]\r\nSound=\xe9\xff=\x01x\r\n",
         "[Config]\r\nSound=\xe9\xff=\x01x\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load(c.bytes).serialize(), c.expected);
    }
}

TEST(SettingsFileWrite, FindsTheEntryOrAppends) {
    const struct {
        const char* name;
        std::string_view bytes;
        std::function<void(TSettingsFile&)> write;
        std::string_view expected;
    } cases[] = {
        {"an entry is replaced in place in the writer's spelling", "[Alarm0]\r\nmin=7\r\nSec=3\r\n",
         [](auto& f) { f.WriteInteger("Alarm0", "Min", 9); }, "[Alarm0]\r\nMin=9\r\nSec=3\r\n\r\n"},
        {"a new key goes to the end of its section", "[Alarm0]\r\nMin=7\r\n[Config]\r\nSound=s\r\n",
         [](auto& f) { f.WriteInteger("alarm0", "Sec", 0); },
         "[Alarm0]\r\nMin=7\r\nSec=0\r\n\r\n[Config]\r\nSound=s\r\n\r\n"},
        {"a new section goes to the end in the writer's spelling", "[Config]\r\nSound=s\r\n",
         [](auto& f) { f.WriteBool("window", "StayOnTop", true); },
         "[Config]\r\nSound=s\r\n\r\n[window]\r\nStayOnTop=1\r\n\r\n"},
        {"a hand-written header is kept", "[window]\r\nLeft=1\r\nColor=255\r\n",
         [](auto& f) {
             f.WriteInteger("Window", "Left", 5);
             f.WriteBool("window", "pumBsNone", false);
         },
         "[window]\r\nLeft=5\r\nColor=255\r\npumBsNone=0\r\n\r\n"},
        {"the second of two sections is written", "[Alarm0]\r\nMin=1\r\n[Alarm0]\r\nSec=2\r\n",
         [](auto& f) { f.WriteInteger("Alarm0", "Min", 4); },
         "[Alarm0]\r\nMin=1\r\n\r\n[Alarm0]\r\nSec=2\r\nMin=4\r\n\r\n"},
        {"the last of two keys is written", "[Alarm0]\r\nMin=1\r\nhello\r\nMin=2\r\nSec=3\r\n",
         [](auto& f) { f.WriteInteger("Alarm0", "Min", 4); },
         "[Alarm0]\r\nMin=1\r\nhello\r\nMin=4\r\nSec=3\r\n\r\n"},
        {"a bare line of the key's name is not replaced", "[Config]\r\nSound\r\n",
         [](auto& f) { f.WriteString("Config", "Sound", "s"); },
         "[Config]\r\nSound\r\nSound=s\r\n\r\n"},
        {"integers in decimal, flags as 1 and 0", "",
         [](auto& f) {
             f.WriteInteger("A", "Neg", -5);
             f.WriteInteger("A", "Min", INT32_MIN);
             f.WriteInteger("A", "Max", INT32_MAX);
             f.WriteBool("A", "On", true);
             f.WriteBool("A", "Off", false);
         },
         "[A]\r\nNeg=-5\r\nMin=-2147483648\r\nMax=2147483647\r\nOn=1\r\nOff=0\r\n\r\n"},
        {"values are written byte for byte", "",
         [](auto& f) { f.WriteString("Config", "Sound", "C:\\a=b\\\xff\xe9.wav"); },
         "[Config]\r\nSound=C:\\a=b\\\xff\xe9.wav\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSettingsFile file = load(c.bytes);
        c.write(file);
        EXPECT_EQ(file.serialize(), c.expected);
    }
}

TEST(SettingsFileWrite, ValuesReadBackAsWritten) {
    TSettingsFile file = load("");
    file.WriteString("Config", "Sound", "D:\\x=y\\ä.wav");
    file.WriteInteger("Window", "Color", INT32_MIN);
    file.WriteBool("Alarm0", "Chk", true);
    EXPECT_EQ(file.ReadString("config", "sound", ""), "D:\\x=y\\ä.wav");
    EXPECT_EQ(file.ReadInteger("WINDOW", "color", 0), INT32_MIN);
    EXPECT_TRUE(file.ReadBool("Alarm0", "Chk", false));
}

TEST(SettingsFileWrite, FirstCloseRequestWritesOneWindowSection) {
    TSettingsFile file = load("");
    writeCloseRequest(file);
    EXPECT_EQ(file.serialize(), closeRequestFile);
}

TEST(SettingsFileWrite, OptionsOkThenCloseRequestGiveTheSampleFile) {
    TSettingsFile file = load("");
    writeOptionsOk(file);
    writeCloseRequest(file);
    EXPECT_EQ(file.serialize(), sampleFile);
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::set<std::string> folderNames(const fs::path& folder) {
    std::set<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return {"<unreadable>"};
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.insert(name);
    }
    ::closedir(dir);
    return names;
}

std::string openError(const fs::path& p) { return "ファイル " + p.string() + " は開けません"; }
std::string createError(const fs::path& p) {
    return "ファイル " + p.string() + " を作成できません";
}
const std::string writeError = "ストリームへの書き込みエラー";

template <class F>
std::string errorOf(F&& f) {
    try {
        f();
    } catch (const SettingsError& e) {
        return e.what();
    }
    return "<no error>";
}

class SettingsFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tocalet-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override {
        if (root.empty()) return;
        // Folders that a test made read-only must be writable again to be removed.
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_directory() && !entry.is_symlink()) {
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
            }
        }
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root);
    }

    fs::path root;
};

TEST_F(SettingsFileOnDisk, SaveAndReopenGiveTheSampleFile) {
    const fs::path path = root / "timer.ini";
    {
        TSettingsFile file(path.string());
        EXPECT_TRUE(file.sections().empty());
        writeOptionsOk(file);
        file.Save();
    }
    {
        TSettingsFile file(path.string());
        writeCloseRequest(file);
        file.Save();
    }
    EXPECT_EQ(readFile(path), sampleFile);
    EXPECT_EQ(folderNames(root), std::set<std::string>{"timer.ini"});

    const TSettingsFile file(path.string());
    EXPECT_EQ(file.ReadInteger("Alarm2", "Min", -1), 10);
    EXPECT_FALSE(file.ReadBool("alarm1", "chk", true));
    EXPECT_EQ(file.ReadString("CONFIG", "Sound", ""), "C:\\WINDOWS\\Media\\chimes.wav");
    EXPECT_EQ(file.ReadInteger("window", "Left", 0), 640);
    EXPECT_TRUE(file.ReadBool("Window", "StayOnTop", false));
}

TEST_F(SettingsFileOnDisk, MissingFileIsAnEmptyDocumentAndReadingCreatesNothing) {
    for (const fs::path& path : {root / "timer.ini", root / "no-folder" / "timer.ini"}) {
        SCOPED_TRACE(path.string());
        const TSettingsFile file(path.string());
        EXPECT_TRUE(file.sections().empty());
        EXPECT_EQ(file.ReadInteger("Window", "Top", 116), 116);
    }
    EXPECT_TRUE(folderNames(root).empty());
}

TEST_F(SettingsFileOnDisk, AFolderInPlaceOfTheFileCannotBeOpenedOrReplaced) {
    const fs::path path = root / "timer.ini";
    fs::create_directory(path);
    EXPECT_EQ(errorOf([&] { TSettingsFile file(path.string()); }), openError(path));

    TSettingsFile file = TSettingsFile::fromBytes(path.string(), "[A]\r\nx=1\r\n");
    EXPECT_EQ(errorOf([&] { file.Save(); }), createError(path));
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(folderNames(root), std::set<std::string>{"timer.ini"});
}

TEST_F(SettingsFileOnDisk, SaveIntoAMissingFolderIsACreateError) {
    const fs::path path = root / "no-folder" / "timer.ini";
    TSettingsFile file = TSettingsFile::fromBytes(path.string(), "[A]\r\nx=1\r\n");
    EXPECT_EQ(errorOf([&] { file.Save(); }), createError(path));
    EXPECT_TRUE(folderNames(root).empty());
}

TEST_F(SettingsFileOnDisk, SaveKeepsThePermissionBits) {
    const mode_t mask = ::umask(022);
    ::umask(mask);

    const fs::path created = root / "new.ini";
    TSettingsFile::fromBytes(created.string(), "[A]\r\n").Save();
    struct stat st {};
    ASSERT_EQ(::stat(created.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);

    const fs::path existing = root / "old.ini";
    writeFile(existing, "[A]\r\nx=1\r\n");
    ASSERT_EQ(::chmod(existing.c_str(), 0640), 0);
    TSettingsFile file(existing.string());
    file.WriteInteger("A", "x", 2);
    file.Save();
    ASSERT_EQ(::stat(existing.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(readFile(existing), "[A]\r\nx=2\r\n\r\n");
}

TEST_F(SettingsFileOnDisk, ASymlinkedFileStaysALink) {
    const fs::path real = root / "real.ini";
    const fs::path link = root / "timer.ini";
    writeFile(real, "[A]\r\nx=1\r\n");
    fs::create_symlink("real.ini", link);

    TSettingsFile file(link.string());
    file.WriteInteger("A", "x", 2);
    file.Save();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(real), "[A]\r\nx=2\r\n\r\n");
    EXPECT_EQ(folderNames(root), (std::set<std::string>{"real.ini", "timer.ini"}));

    const fs::path dangling = root / "dangling.ini";
    fs::create_symlink("nowhere.ini", dangling);
    TSettingsFile broken(dangling.string());
    EXPECT_TRUE(broken.sections().empty());
    broken.WriteInteger("A", "x", 1);
    EXPECT_EQ(errorOf([&] { broken.Save(); }), createError(dangling));
    EXPECT_FALSE(fs::exists(root / "nowhere.ini"));
}

struct ChildResult {
    int exitCode = -1;  // -1 when the child did not exit normally
    std::string output;
};

ChildResult run(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    ChildResult result;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0) result.output.append(buffer, static_cast<std::size_t>(n));
        if (n < 0 && errno != EINTR) break;
    }
    ::close(fds[0]);
    if (spawned != 0) return result;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

TEST_F(SettingsFileOnDisk, AWriteStoppedByTheFileSizeLimitKeepsTheOldFile) {
    const fs::path path = root / "timer.ini";
    const std::string old = "[Config]\r\nSound=chimes.wav\r\n\r\n";
    const struct {
        const char* name;
        std::vector<std::string> options;
    } cases[] = {
        {"SIGXFSZ ignored", {"--ignore-xfsz"}},
        {"SIGXFSZ at its default action", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path, old);
        std::vector<std::string> args{SETTINGS_SAVE_CHILD, "--fsize", "4096"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"save", path.string(), "20000"});
        const ChildResult result = run(args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.output, writeError);
        EXPECT_EQ(readFile(path), old);
        EXPECT_EQ(folderNames(root), std::set<std::string>{"timer.ini"});
    }

    const ChildResult unlimited = run({SETTINGS_SAVE_CHILD, "save", path.string(), "20000"});
    EXPECT_EQ(unlimited.output, "saved");
    EXPECT_EQ(readFile(path), "[Config]\r\nSound=" + std::string(20000, 'x') + "\r\n\r\n");
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// Root ignores permission bits, so these faults are produced by a child running as nobody.
class SettingsFileUnprivileged : public SettingsFileOnDisk {
protected:
    void SetUp() override {
        SettingsFileOnDisk::SetUp();
        if (::geteuid() == 0) {
            if (!onPath("setpriv")) GTEST_SKIP() << "running as root without setpriv";
            prefix = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
        }
        // User nobody must reach the child wherever the build lives, so it runs from a copy here.
        fs::permissions(root, fs::perms(0755));
        child = root / "settings_save_child";
        fs::copy_file(SETTINGS_SAVE_CHILD, child);
        fs::permissions(child, fs::perms(0755));
        data = root / "data";
        fs::create_directory(data);
    }

    ChildResult runChild(const std::vector<std::string>& args) {
        std::vector<std::string> all = prefix;
        all.push_back(child.string());
        all.insert(all.end(), args.begin(), args.end());
        return run(all);
    }

    std::vector<std::string> prefix;
    fs::path child;
    fs::path data;
};

TEST_F(SettingsFileUnprivileged, AnUnreadableFileIsAnOpenError) {
    const fs::path path = data / "timer.ini";
    writeFile(path, "[Config]\r\nSound=s\r\n");
    fs::permissions(path, fs::perms::none);
    fs::permissions(data, fs::perms(0777));

    const ChildResult result = runChild({"open", path.string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, openError(path));

    fs::permissions(path, fs::perms(0644));
    EXPECT_EQ(runChild({"open", path.string()}).output, "opened");
}

TEST_F(SettingsFileUnprivileged, AReadOnlyFileOrFolderIsACreateErrorAndKeepsTheOldFile) {
    const fs::path path = data / "timer.ini";
    const std::string old = "[Config]\r\nSound=chimes.wav\r\n\r\n";
    const struct {
        const char* name;
        fs::perms folder;
        fs::perms file;
    } cases[] = {
        {"a read-only file in a writable folder", fs::perms(0777), fs::perms(0444)},
        {"a writable file in a read-only folder", fs::perms(0555), fs::perms(0666)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::permissions(data, fs::perms(0755));
        writeFile(path, old);
        fs::permissions(path, c.file);
        fs::permissions(data, c.folder);

        const ChildResult result = runChild({"save", path.string(), "10"});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.output, createError(path));
        EXPECT_EQ(readFile(path), old);
        EXPECT_EQ(folderNames(data), std::set<std::string>{"timer.ini"});
    }

    fs::permissions(data, fs::perms(0777));
    fs::permissions(path, fs::perms(0666));
    EXPECT_EQ(runChild({"save", path.string(), "10"}).output, "saved");
}

}  // namespace
