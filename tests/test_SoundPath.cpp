/*
 * Checks that a sound path is split after its last slash into a folder, which keeps that slash,
 * and a file name, either of which may be empty.
 */
#include <gtest/gtest.h>

#include "settings/SoundPath.h"

namespace {

TEST(SoundPath, SplitsAfterTheLastSlash) {
    const struct {
        const char* name;
        const char* path;
        const char* dir;
        const char* file;
    } cases[] = {
        {"a bare name has no folder", "chimes.wav", "", "chimes.wav"},
        {"a full path", "/usr/share/sounds/bell.wav", "/usr/share/sounds/", "bell.wav"},
        {"a file in the root", "/bell.wav", "/", "bell.wav"},
        {"a folder alone keeps its slash", "/snd/", "/snd/", ""},
        {"a relative path", "snd/bell.wav", "snd/", "bell.wav"},
        {"empty", "", "", ""},
        {"a backslash or colon is a plain character", "D:\\snd\\b:ell.wav", "",
         "D:\\snd\\b:ell.wav"},
        {"non-ASCII names", "/音/チャイム.wav", "/音/", "チャイム.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [dir, file] = settings::splitSoundPath(c.path);
        EXPECT_EQ(dir, c.dir);
        EXPECT_EQ(file, c.file);
        // Joining the parts must give back the path unchanged, so the split may not tidy anything:
        // "/snd/" and "" make "/snd/" again.
        EXPECT_EQ(dir + file, c.path);
    }
}

}  // namespace
