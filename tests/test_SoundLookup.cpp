#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/SoundLookup.h"

namespace fs = std::filesystem;
using platform::isRiffWave;
using platform::PulseEnvironment;
using platform::pulseServerSockets;
using platform::resolveSoundFile;
using platform::SoundFolders;

namespace {

using Paths = std::vector<std::string>;

// Resolves name while recording every path the lookup asks about.
struct Lookup {
    // Stands in for the disk: a path exists exactly when it is listed here. The order of the
    // entries does not matter.
    Paths existing;
    // Grows with each call and is not cleared, so a test that compares it starts with a fresh
    // Lookup.
    Paths asked;
    std::string operator()(const std::string& name, const SoundFolders& folders) {
        return resolveSoundFile(name, folders, [this](const std::string& path) {
            asked.push_back(path);
            return std::find(existing.begin(), existing.end(), path) != existing.end();
        });
    }
};

// Nothing exists here, so the search runs to its end and asked shows the full order: the
// executable's folder, the installed data folder next to it, the user's data folder, then the XDG
// list. "/x/share" and "/y/share/" both give a single slash before "sounds".
TEST(ResolveSoundFile, AsksEveryFolderInOrder) {
    Lookup lookup;
    EXPECT_EQ(lookup("chimes.wav", {"/opt/t/bin", "/x/share:/y/share/", "/home/u/.local/share"}),
              "");
    EXPECT_EQ(lookup.asked,
              (Paths{"/opt/t/bin/chimes.wav", "/opt/t/bin/../share/tocalet/sounds/chimes.wav",
                     "/home/u/.local/share/sounds/chimes.wav", "/x/share/sounds/chimes.wav",
                     "/y/share/sounds/chimes.wav"}));
}

// An empty executable folder and an empty data home add no path at all, rather than one that
// starts at the root. An empty XDG list is replaced by the two standard folders.
TEST(ResolveSoundFile, DataFoldersDefaultWhenUnset) {
    Lookup lookup;
    EXPECT_EQ(lookup("a.wav", {"", "", ""}), "");
    EXPECT_EQ(lookup.asked, (Paths{"/usr/local/share/sounds/a.wav", "/usr/share/sounds/a.wav"}));
}

TEST(ResolveSoundFile, FirstPlaceThatHasTheFileWins) {
    struct Case {
        const char* name;
        std::string sound;
        SoundFolders folders;
        Paths existing;
        std::string expected;
    };
    // The fields are the executable's folder, the colon-separated XDG list and the user's data
    // home, in that order.
    const SoundFolders app{"/app/bin", "/d1:/d2", ""};
    // Where several paths exist, the folder order must decide: /d2 is listed before /d1 in one
    // case, yet /d1 wins. "::rel/dir:/d3" splits into two empty entries, a relative one and /d3,
    // and just /d3 is searched. The root folder must give "/s.wav", not "//s.wav".
    const Case cases[] = {
        {"beside the executable before the data folders",
         "s.wav",
         app,
         {"/app/bin/s.wav", "/app/bin/../share/tocalet/sounds/s.wav", "/d1/sounds/s.wav"},
         "/app/bin/s.wav"},
        {"installed data folder before the system ones",
         "s.wav",
         app,
         {"/app/bin/../share/tocalet/sounds/s.wav", "/d1/sounds/s.wav"},
         "/app/bin/../share/tocalet/sounds/s.wav"},
        {"XDG folders in their order",
         "s.wav",
         app,
         {"/d2/sounds/s.wav", "/d1/sounds/s.wav"},
         "/d1/sounds/s.wav"},
        {"a later XDG folder", "s.wav", app, {"/d2/sounds/s.wav"}, "/d2/sounds/s.wav"},
        {"the default folders are not searched when XDG_DATA_DIRS is set",
         "s.wav",
         app,
         {"/usr/share/sounds/s.wav"},
         ""},
        {"the default folders when XDG_DATA_DIRS is unset",
         "s.wav",
         {"/app/bin", "", ""},
         {"/usr/share/sounds/s.wav"},
         "/usr/share/sounds/s.wav"},
        {"empty and relative XDG entries are skipped",
         "s.wav",
         {"", "::rel/dir:/d3", ""},
         {"rel/dir/sounds/s.wav", "/d3/sounds/s.wav"},
         "/d3/sounds/s.wav"},
        {"the executable's folder is the root", "s.wav", {"/", "/d1", ""}, {"/s.wav"}, "/s.wav"},
        {"the user's data folder before the system ones",
         "s.wav",
         {"/app/bin", "/d1", "/home/u/data"},
         {"/home/u/data/sounds/s.wav", "/d1/sounds/s.wav"},
         "/home/u/data/sounds/s.wav"},
        {"a relative data home is skipped",
         "s.wav",
         {"", "/d1", "data"},
         {"data/sounds/s.wav", "/d1/sounds/s.wav"},
         "/d1/sounds/s.wav"},
        {"not found anywhere", "s.wav", app, {"/elsewhere/s.wav"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lookup lookup{c.existing, {}};
        EXPECT_EQ(lookup(c.sound, c.folders), c.expected);
    }
}

// A name with a slash is already a path and comes back unchanged, without a check that it exists.
// An empty name comes back empty.
TEST(ResolveSoundFile, PathsAndEmptyNamesAreNotLookedUp) {
    struct Case {
        const char* name;
        std::string sound;
        std::string expected;
    };
    const Case cases[] = {
        {"absolute path, even when missing", "/no/such/dir/x.wav", "/no/such/dir/x.wav"},
        {"relative path", "sub/x.wav", "sub/x.wav"},
        {"empty name", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files would be found if "x.wav" or "sub/x.wav" were joined to the executable's
        // folder, so a lookup that wrongly searched there would return another path.
        Lookup lookup{{"/app/bin/x.wav", "/app/bin/sub/x.wav"}, {}};
        EXPECT_EQ(lookup(c.sound, {"/app/bin", "/d1", ""}), c.expected);
        // The result alone cannot prove this for the empty name, since "" is also the answer for a
        // sound that is not found.
        EXPECT_TRUE(lookup.asked.empty());
    }
}

// The checks are EXPECT and not ASSERT, because a fatal failure would return before the variables
// are restored and leak the changed values into later tests of the same process.
TEST(FoldersFromEnvironment, TakesTheExecutablesFolderAndTheDataFolders) {
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const char* name : {"XDG_DATA_DIRS", "XDG_DATA_HOME", "HOME"}) {
        const char* value = std::getenv(name);
        // Copies the text, since a later setenv may invalidate the pointer from getenv. The
        // optional keeps an unset variable apart from one set to an empty string.
        saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

    setenv("XDG_DATA_DIRS", "/d1:/d2", 1);
    setenv("XDG_DATA_HOME", "/xdg/data", 1);
    setenv("HOME", "/home/u", 1);
    SoundFolders f = platform::foldersFromEnvironment("/opt/t/bin/tocalet");
    EXPECT_EQ(f.exeDir, "/opt/t/bin");
    EXPECT_EQ(f.xdgDataDirs, "/d1:/d2");
    EXPECT_EQ(f.dataHome, "/xdg/data");
    // The folder of a file in the root stays "/", while a bare program name has no folder and
    // gives "". The lookup skips an empty folder but searches the root.
    EXPECT_EQ(platform::foldersFromEnvironment("/tocalet").exeDir, "/");
    EXPECT_EQ(platform::foldersFromEnvironment("tocalet").exeDir, "");

    // An unset list is passed on as an empty string; the standard folders are filled in later, by
    // resolveSoundFile.
    unsetenv("XDG_DATA_DIRS");
    EXPECT_EQ(platform::foldersFromEnvironment("/opt/t/bin/tocalet").xdgDataDirs, "");
    // nullopt means the variable is unset, "" that it is set but empty; both fall back to HOME.
    // "/home/u/" must not yield a double slash, and a relative HOME counts as none.
    const struct {
        const char* name;
        std::optional<std::string> dataHome;
        std::optional<std::string> home;
        std::string expected;
    } homes[] = {
        {"unset: below HOME", std::nullopt, "/home/u", "/home/u/.local/share"},
        {"empty: below HOME", "", "/home/u/", "/home/u/.local/share"},
        {"relative: below HOME", "rel/data", "/home/u", "/home/u/.local/share"},
        {"no HOME either", std::nullopt, std::nullopt, ""},
        {"a relative HOME", std::nullopt, "home", ""},
    };
    for (const auto& c : homes) {
        SCOPED_TRACE(c.name);
        // The condition asks whether the optional holds a value, not whether the text is empty, so
        // the "" case really sets an empty variable.
        c.dataHome ? setenv("XDG_DATA_HOME", c.dataHome->c_str(), 1) : unsetenv("XDG_DATA_HOME");
        c.home ? setenv("HOME", c.home->c_str(), 1) : unsetenv("HOME");
        EXPECT_EQ(platform::foldersFromEnvironment("/opt/t/bin/tocalet").dataHome, c.expected);
    }

    for (const auto& [name, value] : saved)
        value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
}

// Low byte first, as RIFF stores numbers: 44100 is 0xAC44 and becomes 44 AC. Bits above the
// sixteenth are dropped.
std::string le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

// Low half first, so 44100 becomes 44 AC 00 00.
std::string le32(std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// The id must be four characters long. The size field counts the body without its pad byte: a body
// of 101 bytes is stored as size 101 followed by 102 bytes.
std::string chunk(const std::string& id, const std::string& body, bool pad = true) {
    std::string bytes = id + le32(static_cast<std::uint32_t>(body.size())) + body;
    if (pad && body.size() % 2 != 0) bytes += '\0';
    return bytes;
}

// Builds the 16-byte format body: format, channels, rate, bytes per second, bytes per frame, bits.
// Mono 16-bit at 44100 gives 2 bytes per frame and 88200 per second. Extreme values wrap instead
// of failing: 65535 channels of 16 bits make 131070 bytes per frame, stored as 65534.
std::string fmt(unsigned format, unsigned channels, unsigned bits, std::uint32_t rate = 44100) {
    const unsigned align = channels * bits / 8;
    return chunk("fmt ", le16(format) + le16(channels) + le32(rate) + le32(rate * align) +
                             le16(align) + le16(bits));
}

// The count goes into the size field as it is, and an odd one gets a pad byte on top. data(99)
// therefore holds 100 bytes but declares 99, which is no whole number of 2-byte frames.
std::string data(std::size_t bytes) { return chunk("data", std::string(bytes, '\x10')); }

// The RIFF size covers the form word and the body but not the first 8 bytes. A 24-byte format
// chunk and a 108-byte data chunk give a size of 136 in a file of 144 bytes.
std::string riff(const std::string& body, const std::string& form = "WAVE") {
    return "RIFF" + le32(static_cast<std::uint32_t>(4 + body.size())) + form + body;
}

class IsRiffWave : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folder.
        dir_ = fs::temp_directory_path() /
               ("test_SoundLookup." + std::to_string(::getpid()) + "." +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writing the same name again replaces the old content. The temporary stream is closed at the
    // end of its statement, so the file is complete before its path is returned.
    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
        return path.string();
    }

    fs::path dir_;
};

TEST_F(IsRiffWave, AcceptsOnlyCompleteWavesTheEffectCanLoad) {
    struct Case {
        const char* name;
        std::string bytes;
        bool expected;
    };
    // The valid base that other cases damage, 144 bytes long. Its format body spans bytes 20 to
    // 35, so a cut at 30 falls inside it, and substr(8) removes the RIFF word and its size.
    const std::string pcm = riff(fmt(1, 1, 16) + data(100));
    // The chunk limit shows in the numbers: a body of 16376 plus its 8-byte header is exactly
    // 16384 and passes, 16378 gives 16386 and fails. Two full-size chunks in a row pass, so the
    // limit holds per chunk and not for their sum.
    const Case cases[] = {
        {"16-bit PCM", pcm, true},
        {"8-bit PCM of odd length with its pad byte", riff(fmt(1, 1, 8) + data(101)), true},
        {"stereo 24-bit PCM", riff(fmt(1, 2, 24) + data(120)), true},
        {"other chunks around fmt and data",
         riff(chunk("LIST", "INFO") + fmt(1, 1, 16) + chunk("fact", "abcd") + data(100) +
              chunk("LIST", "INFO")),
         true},
        {"a wrong RIFF size is ignored", "RIFF" + le32(0x7FFFFFF0) + pcm.substr(8), true},
        {"header cut inside fmt", pcm.substr(0, 30), false},
        {"data cut short by one byte", pcm.substr(0, pcm.size() - 1), false},
        {"data size of a stream (0xFFFFFFFF)",
         riff(fmt(1, 1, 16) + "data" + le32(0xFFFFFFFF) + std::string(100, '\x10')), false},
        {"empty data", riff(fmt(1, 1, 16) + data(0)), false},
        {"data not whole frames", riff(fmt(1, 1, 16) + data(99)), false},
        {"no data chunk", riff(fmt(1, 1, 16)), false},
        {"data before fmt", riff(data(100) + fmt(1, 1, 16)), false},
        {"odd-sized chunk before data", riff(fmt(1, 1, 16) + chunk("junk", "abc") + data(100)),
         false},
        // Qt skips at most 16 KB of a chunk, its header included, and then waits for ever.
        {"a 16 KB LIST chunk before fmt",
         riff(chunk("LIST", std::string(16376, 'x')) + fmt(1, 1, 16) + data(100)), true},
        {"two 16 KB chunks between fmt and data",
         riff(fmt(1, 1, 16) + chunk("LIST", std::string(16376, 'x')) +
              chunk("JUNK", std::string(16376, 'x')) + data(100)),
         true},
        {"a LIST chunk 2 bytes over 16 KB before fmt",
         riff(chunk("LIST", std::string(16378, 'x')) + fmt(1, 1, 16) + data(100)), false},
        {"a 17 000-byte JUNK chunk between fmt and data",
         riff(fmt(1, 1, 16) + chunk("JUNK", std::string(17000, 'x')) + data(100)), false},
        {"a large chunk after data is not read",
         riff(fmt(1, 1, 16) + data(100) + chunk("LIST", std::string(17000, 'x'))), true},
        {"ADPCM", riff(fmt(2, 1, 16) + data(100)), false},
        {"WAVE_FORMAT_EXTENSIBLE", riff(fmt(0xFFFE, 1, 16) + data(100)), false},
        {"no channels", riff(fmt(1, 0, 16) + data(100)), false},
        {"12-bit samples", riff(fmt(1, 1, 12) + data(100)), false},
        {"a RIFF of another form", riff(fmt(1, 1, 16) + data(100), "AVI "), false},
        {"RIFF header only", riff(""), false},
        {"text named .wav", "this is not a sound\n", false},
        {"empty file", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isRiffWave(write("x.wav", c.bytes)), c.expected);
    }
}

// Headers that Qt Multimedia crashes on, plays as silence or refuses to decode: each must go
// to the default sound instead.
TEST_F(IsRiffWave, AcceptsOnlyFormatsTheEffectPlaysInFull) {
    struct Case {
        const char* name;
        unsigned format, channels, bits;
        // Needs the full unsigned 32-bit range: 0x80000000 and above turn negative when read as a
        // signed int.
        std::uint32_t rate;
        bool expected;
    };
    // The stream cases turn on bytes per second. 8 x 1 x 384000, 2 x 4 x 384000 and 8 x 2 x 192000
    // all make 3072000 and pass; 8 x 2 x 200000 makes 3200000 and fails. Four 24-bit channels pass
    // because a sample counts as 2 bytes there; six make 4608000.
    const Case cases[] = {
        {"1 Hz: division by zero", 1, 1, 16, 1, false},
        {"2 Hz", 1, 1, 16, 2, false},
        {"10 Hz", 1, 1, 16, 10, false},
        {"below the lowest rate", 1, 1, 16, 7'999, false},
        {"the lowest rate", 1, 1, 16, 8'000, true},
        {"the highest rate", 1, 1, 16, 384'000, true},
        {"above the highest rate", 1, 1, 16, 384'001, false},
        {"a rate that reads as negative", 1, 1, 16, 0x80000000, false},
        {"rate 0xFFFFFFFF", 1, 1, 16, 0xFFFFFFFF, false},
        {"no rate", 1, 1, 16, 0, false},
        {"8 channels", 1, 8, 16, 44'100, true},
        {"9 channels", 1, 9, 16, 44'100, false},
        {"3000 channels", 1, 3000, 16, 44'100, false},
        {"65535 channels", 1, 65535, 16, 44'100, false},
        {"8-bit", 1, 2, 8, 44'100, true},
        {"24-bit", 1, 2, 24, 44'100, true},
        {"32-bit", 1, 2, 32, 44'100, true},
        {"64-bit", 1, 1, 64, 44'100, false},
        {"IEEE float, 32-bit: the decoder refuses it", 3, 1, 32, 44'100, false},
        {"IEEE float, 64-bit", 3, 1, 64, 44'100, false},
        {"8-bit float", 3, 1, 8, 44'100, false},
        // The end of a faster stream is lost; 24-bit samples go out as 16-bit.
        {"8 channels of 8 bits at the highest rate", 1, 8, 8, 384'000, true},
        {"stereo 32-bit at the highest rate", 1, 2, 32, 384'000, true},
        {"4 channels of 24 bits at the highest rate", 1, 4, 24, 384'000, true},
        {"6 channels of 24 bits at the highest rate", 1, 6, 24, 384'000, false},
        {"8 channels of 16 bits at 192 kHz", 1, 8, 16, 192'000, true},
        {"8 channels of 16 bits at 200 kHz", 1, 8, 16, 200'000, false},
        {"4 channels of 32 bits at the highest rate", 1, 4, 32, 384'000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Bytes in one frame, 6 for stereo 24-bit. Four whole frames give data that is neither
        // empty nor cut, so that an ordinary header is judged by its format values and not by its
        // length.
        const std::size_t frame = std::size_t{c.channels} * c.bits / 8;
        const std::string bytes = riff(fmt(c.format, c.channels, c.bits, c.rate) + data(4 * frame));
        EXPECT_EQ(isRiffWave(write("x.wav", bytes)), c.expected);
    }
}

// The path is UTF-8 text; on Linux the bytes of any name pass unchanged, UTF-8 or not.
TEST_F(IsRiffWave, ReadsWavesInFoldersOfAnyName) {
    const struct {
        const char* name;
        const char* folder;
        const char* file;
    } cases[] = {
        {"Japanese", "ツール", "チャイム.wav"},
        {"Latin-1 letters and spaces", "Zeitmesser für Vorträge", "Glocke Nr 1.wav"},
        {"bytes that are no UTF-8", "caf\xe9", "cloche\xe9.wav"},
    };
    const std::string wave = riff(fmt(1, 1, 16) + data(100));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directory(dir_ / c.folder);
        const std::string path = write(std::string(c.folder) + "/" + c.file, wave);
        ASSERT_EQ(path, dir_.string() + "/" + c.folder + "/" + c.file);
        EXPECT_TRUE(isRiffWave(path));
    }
}

// The folder and the FIFO carry a .wav name, so the refusal has to come from the kind of file and
// not from its name.
TEST_F(IsRiffWave, RefusesWhatIsNotARegularFile) {
    const fs::path folder = dir_ / "folder.wav";
    fs::create_directory(folder);
    EXPECT_FALSE(isRiffWave(folder.string()));

    EXPECT_FALSE(isRiffWave((dir_ / "missing.wav").string()));

    // Opening a FIFO without a writer would block for ever.
    const fs::path fifo = dir_ / "fifo.wav";
    // Must be fatal: without the FIFO the next check would look at a missing path and pass without
    // testing anything. If the check opened the FIFO, the test would hang rather than fail.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(isRiffWave(fifo.string()));
}

TEST(PulseServerSockets, FollowsLibpulsesOrder) {
    using Sockets = std::optional<std::vector<std::string>>;
    struct Case {
        const char* name;
        // Holds PULSE_SERVER, PULSE_RUNTIME_PATH and XDG_RUNTIME_DIR, in that order; an empty
        // string counts as unset.
        PulseEnvironment env;
        // nullopt says that sockets cannot tell whether the server is there, which differs from a
        // list of sockets to try.
        Sockets expected;
    };
    const std::string system = "/var/run/pulse/native";
    // PULSE_SERVER replaces the default places, the system socket included. PULSE_RUNTIME_PATH
    // gets "/native" appended, XDG_RUNTIME_DIR "/pulse/native". In a server list the "{4f2a}"
    // prefix is dropped, and one network entry makes the whole answer nullopt, even beside a unix
    // socket.
    const Case cases[] = {
        {"nothing set: the system socket only", {}, Paths{system}},
        {"the user's runtime folder first",
         {"", "", "/run/user/7"},
         Paths{"/run/user/7/pulse/native", system}},
        {"PULSE_RUNTIME_PATH over XDG_RUNTIME_DIR",
         {"", "/rt", "/run/user/7"},
         Paths{"/rt/native", system}},
        {"PULSE_SERVER with unix:", {"unix:/s/native", "/rt", "/run/user/7"}, Paths{"/s/native"}},
        {"PULSE_SERVER as a bare path", {"/s/native", "", ""}, Paths{"/s/native"}},
        {"PULSE_SERVER list with a machine id",
         {"{4f2a}unix:/s/native /t/native", "", ""},
         Paths{"/s/native", "/t/native"}},
        {"a network server cannot be probed", {"tcp:host:4713", "", "/run/user/7"}, std::nullopt},
        {"a host name cannot be probed", {"localhost", "", ""}, std::nullopt},
        {"one network entry in the list", {"unix:/s/native tcp:host", "", ""}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pulseServerSockets(c.env), c.expected);
    }
}

// The generated sounds lie beside the program, which is built into the same folder as the tests.
struct Wave {
    // The zeros remain when a file cannot be read, so the checks on format and rate then fail.
    unsigned format = 0, channels = 0, rate = 0, bits = 0;
    std::vector<std::int16_t> samples;
};

// Reads just the plain 44-byte layout: 12 bytes of RIFF header, 24 of format chunk, 8 of data
// header. It ignores the data size and takes everything up to the end of the file as samples.
Wave readCanonicalWave(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // The casts to unsigned char stop bytes from 0x80 up from being sign-extended: 44 AC must give
    // 44100.
    auto u16 = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes.at(at)) |
                                     static_cast<unsigned char>(bytes.at(at + 1)) << 8);
    };
    Wave w;
    // The length is tested first because compare throws when its start lies past the end of the
    // string.
    if (bytes.size() < 44 || bytes.compare(36, 4, "data") != 0) return w;
    w.format = u16(20);
    w.channels = u16(22);
    w.rate = u16(24) | u16(26) << 16;
    w.bits = u16(34);
    // A single byte left over at the end is ignored. The cast turns 0xFFFF into -1.
    for (std::size_t at = 44; at + 1 < bytes.size(); at += 2)
        w.samples.push_back(static_cast<std::int16_t>(u16(at)));
    return w;
}

TEST(GeneratedSounds, AreCleanMonoPcmEndingInSilence) {
    struct Case {
        const char* file;
        double soundSeconds;  // up to the last sample that is not zero
    };
    const Case cases[] = {{"chimes.wav", 1.5}, {"default.wav", 0.26}};
    // The link names the running binary, so the sounds are found whatever the working directory
    // is.
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path path = bin / c.file;
        // Fatal, since measurements of a file the player would refuse mean nothing.
        ASSERT_TRUE(isRiffWave(path.string()));
        const Wave w = readCanonicalWave(path);
        EXPECT_EQ(w.format, 1u);
        EXPECT_EQ(w.channels, 1u);
        EXPECT_EQ(w.rate, 44100u);
        EXPECT_EQ(w.bits, 16u);

        int peak = 0;
        // A sample of -32768 gives 32768 here and so fails the clipping check as well.
        for (std::int16_t s : w.samples) peak = std::max(peak, std::abs(int{s}));
        EXPECT_GT(peak, 32767 / 3) << "normalised to a clearly audible level";
        EXPECT_LT(peak, 32767) << "not clipped";

        const auto last = std::find_if(w.samples.rbegin(), w.samples.rend(),
                                       [](std::int16_t s) { return s != 0; });
        // Fails for an empty file as well as for pure silence, which makes the access to the first
        // sample below valid.
        ASSERT_NE(last, w.samples.rend());
        // Number of samples up to and including the last non-zero one: for 5, 7, 0, 0 it is 2. It
        // is also the index at which the closing silence begins.
        const auto end = static_cast<std::size_t>(w.samples.rend() - last);
        EXPECT_NEAR(static_cast<double>(end) / 44100.0, c.soundSeconds, 0.02);
        // The player cuts off about 0.17 s at the end of a sound.
        EXPECT_GE(static_cast<double>(w.samples.size() - end) / 44100.0, 0.25);

        // Starting or stopping away from zero would click.
        const std::size_t oneMs = 44;
        // Keeps the unsigned subtraction end - oneMs from wrapping round to a huge index.
        ASSERT_GT(end, oneMs);
        EXPECT_LT(std::abs(int{w.samples.front()}), 50);
        // Looks at the last 44 samples before the silence; with a peak of 20000 each must stay
        // below 1000.
        for (std::size_t i = end - oneMs; i < end; ++i)
            ASSERT_LT(std::abs(int{w.samples[i]}), peak / 20) << "sample " << i;
    }
}

}  // namespace
