#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "settings/Utf8Path.h"

namespace {

namespace fs = std::filesystem;
using settings::pathFromUtf8;
using settings::utf8FromPath;

// The names as UTF-16, which every system's path reads without a code page: what a file really
// is named, whatever the narrow conversions do.
struct Name {
    const char* name;
    const char* folder;
    const char16_t* folder16;
    const char* file;
    const char16_t* file16;
};
const Name kNames[] = {
    {"Japanese", "ツール", u"ツール", "チャイム.wav", u"チャイム.wav"},
    {"Latin-1 letters", "Zeitmesser für Vorträge", u"Zeitmesser für Vorträge", "ñandú.wav",
     u"ñandú.wav"},
    {"spaces", "Program Files", u"Program Files", "bell one.wav", u"bell one.wav"},
};

TEST(Utf8Path, TextComesBackWithTheSameBytesAndSlashes) {
    for (const Name& n : kNames) {
        SCOPED_TRACE(n.name);
        for (const std::string& folder :
             {"C:/" + std::string(n.folder), "/home/ユーザー/" + std::string(n.folder)}) {
            const std::string text = folder + "/" + n.file;
            const fs::path path = pathFromUtf8(text);
            EXPECT_EQ(utf8FromPath(path), text);
            EXPECT_EQ(path.filename().u16string(), n.file16);
            EXPECT_EQ(path.parent_path().filename().u16string(), n.folder16);
        }
        const std::string relative = std::string(n.folder) + "/../" + n.file;
        EXPECT_EQ(utf8FromPath(pathFromUtf8(relative)), relative);
        // Parts joined by the system, where Windows puts its own separator.
        EXPECT_EQ(utf8FromPath(fs::path(u"C:/") / n.folder16 / n.file16),
                  "C:/" + std::string(n.folder) + "/" + n.file);
    }
}

TEST(Utf8Path, BytesThatAreNoUtf8PassOnLinuxAndAreRefusedOnWindows) {
    const std::string latin1 = "/srv/caf\xe9/bell.wav";
    if (fs::path::preferred_separator == '/') {
        EXPECT_EQ(pathFromUtf8(latin1).string(), latin1);
        EXPECT_EQ(utf8FromPath(fs::path(latin1)), latin1);
    } else {
        EXPECT_THROW(pathFromUtf8(latin1), fs::filesystem_error);
    }
}

class Utf8PathFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The first free name: the normal and the sanitizer build run this side by side.
        for (int i = 0;; ++i) {
            root_ = fs::temp_directory_path() / ("test_Utf8Path." + std::to_string(i));
            if (fs::create_directory(root_)) return;
        }
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
};

TEST_F(Utf8PathFiles, NamesTheFilesTheSystemNames) {
    const std::string root = utf8FromPath(root_);
    for (const Name& n : kNames) {
        SCOPED_TRACE(n.name);
        const fs::path folder = root_ / n.folder16;
        ASSERT_TRUE(fs::create_directory(folder));
        std::ofstream(folder / n.file16) << "made by name";

        const std::string text = root + "/" + n.folder + "/" + n.file;
        EXPECT_TRUE(fs::is_regular_file(pathFromUtf8(text)));
        std::ifstream in(pathFromUtf8(text));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "made by name");

        const std::string made = root + "/" + n.folder + "/made " + n.file;
        std::ofstream(pathFromUtf8(made)) << "made by text";
        EXPECT_TRUE(fs::is_regular_file(folder / (u"made " + std::u16string(n.file16))));

        std::set<std::string> listed;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            listed.insert(utf8FromPath(entry.path()));
        EXPECT_EQ(listed, (std::set<std::string>{made, text}));
    }
}

}  // namespace
