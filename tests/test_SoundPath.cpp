#include <gtest/gtest.h>

#include "settings/SoundPath.h"

namespace {

TEST(SoundPath, SplitsAfterTheLastDelimiter) {
    const struct {
        const char* name;
        const char* path;
        const char* delimiters;
        const char* dir;
        const char* file;
    } cases[] = {
        {"a bare name has no folder", "chimes.wav", "/", "", "chimes.wav"},
        {"a full path", "/usr/share/sounds/bell.wav", "/", "/usr/share/sounds/", "bell.wav"},
        {"a file in the root", "/bell.wav", "/", "/", "bell.wav"},
        {"a folder alone keeps its slash", "/snd/", "/", "/snd/", ""},
        {"a relative path", "snd/bell.wav", "/", "snd/", "bell.wav"},
        {"empty", "", "/", "", ""},
        {"a backslash is a plain character under /", "a\\b.wav", "/", "", "a\\b.wav"},
        {"non-ASCII names", "/音/チャイム.wav", "/", "/音/", "チャイム.wav"},
        {"backslash and colon: the last of either", "D:\\snd\\bell.wav", "\\:", "D:\\snd\\",
         "bell.wav"},
        {"a drive colon alone", "C:bell.wav", "\\:", "C:", "bell.wav"},
        {"a colon after the last backslash", "D:\\a\\b:c.wav", "\\:", "D:\\a\\b:", "c.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [dir, file] = settings::splitSoundPath(c.path, c.delimiters);
        EXPECT_EQ(dir, c.dir);
        EXPECT_EQ(file, c.file);
        EXPECT_EQ(dir + file, c.path);
    }
}

}  // namespace
