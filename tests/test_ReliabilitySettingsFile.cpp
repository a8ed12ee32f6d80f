// The settings document against files no program of ours writes, made at test time, and
// against other processes saving the same file at the same time.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "platform/SettingsStorage.h"

namespace {

namespace fs = std::filesystem;
using settings::TSettingsFile;

// The sanitizers slow everything down several times over; their run loads smaller files.
constexpr bool kSanitized = TOCALET_SANITIZED;

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "reliability.XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Hostile {
    const char* name;
    std::function<std::string()> bytes;
    std::function<void(const TSettingsFile&)> check;
};

// A section of one key for each number below n, and an alarm section after them all.
std::string manySections(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "[S" + std::to_string(i) + "]\nk=" + std::to_string(i) + "\n";
    return s + "[Alarm0]\nMin=5\n";
}

// The grammar's cases (NUL bytes, line ends, bytes that are not UTF-8, long numbers) are
// test_SettingsFile's; these are files at a size no one writes by hand.
TEST(ReliabilitySettingsFile, HostileFilesLoadAndReadAsTheGrammarSays) {
    const std::size_t lineBytes = kSanitized ? 8'000'000 : 100'000'000;
    const int sections = kSanitized ? 100'000 : 1'000'000;
    const Hostile cases[] = {
        {"one line of 100 MB without an end (8 MB under the sanitizers)",
         [&] { return "[Config]\r\nSound=" + std::string(lineBytes, 'x'); },
         [&](const TSettingsFile& f) {
             EXPECT_EQ(f.ReadString("Config", "Sound", "").size(), lineBytes);
         }},
        {"a million sections (100,000 under the sanitizers)",
         [&] { return manySections(sections); },
         [&](const TSettingsFile& f) {
             EXPECT_EQ(f.sections().size(), static_cast<std::size_t>(sections) + 1);
             EXPECT_EQ(f.ReadInteger("Alarm0", "Min", 0), 5);
             EXPECT_EQ(f.ReadInteger("s" + std::to_string(sections - 1), "K", -1), sections - 1);
         }},
    };
    TempFolder dir;
    const fs::path path = dir.path() / "Tocalet.ini";
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = c.bytes();
        {
            TSettingsFile file = TSettingsFile::fromBytes(path.string(), bytes);
            c.check(file);
            // What the program does with it: its own writes, and bytes that load back the same.
            file.WriteInteger("Window", "Left", 100);
            file.WriteString("Config", "Sound", "chimes.wav");
            const std::string saved = file.serialize();
            EXPECT_EQ(TSettingsFile::fromBytes(path.string(), saved).serialize(), saved);
        }
        // As a file, it is read only up to the size cap; one above it is an open error, so
        // the program never writes over it.
        writeFile(path, bytes);
        if (bytes.size() > platform::kMaxSettingsBytes) {
            EXPECT_THROW(platform::openSettings(path.string()), settings::SettingsError);
            EXPECT_EQ(fs::file_size(path), bytes.size());
            continue;
        }
        TSettingsFile file = platform::openSettings(path.string());
        c.check(file);
        file.WriteInteger("Window", "Left", 100);
        platform::saveSettings(file);
        const std::string saved = readFile(path);
        EXPECT_EQ(saved, file.serialize());
        EXPECT_EQ(platform::openSettings(path.string()).serialize(), saved);
    }
}

// CPU time of this thread, which does not run on while other processes have the CPU. No count
// of the work done exists that is the same on every machine: instruction counters are missing
// on many virtual machines.
double threadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The least CPU time of a few runs of what the program does with a file: load it, read and
// write a key, and make the bytes to save.
double cpuSecondsToUse(const std::string& bytes, int runs) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const double t0 = threadCpuSeconds();
        TSettingsFile file = TSettingsFile::fromBytes("unused.ini", bytes);
        EXPECT_EQ(file.ReadInteger("Alarm0", "Min", 0), 5);
        file.WriteInteger("Window", "Left", 100);
        EXPECT_GT(file.serialize().size(), bytes.size());
        best = std::min(best, threadCpuSeconds() - t0);
    }
    return best;
}

// Ten times the sections cost about ten times the work when loading is linear, and a hundred
// times when it is quadratic (a section looked for among all those before it, say). The bound
// leaves room for caches, the allocator and a busy machine, and still catches that.
TEST(ReliabilitySettingsFile, TheWorkOfAFileGrowsInLineWithItsSections) {
    const int fewer = kSanitized ? 10'000 : 100'000;
    const double small = cpuSecondsToUse(manySections(fewer), 3);
    const double large = cpuSecondsToUse(manySections(10 * fewer), 2);
    std::printf("%d sections: %.3f s of CPU, %d sections: %.3f s, ratio %.1f\n", fewer, small,
                10 * fewer, large, large / small);
    EXPECT_LT(large / small, 40.0);
}

pid_t spawn(const std::function<void()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 0;
        try {
            body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child: %s\n", e.what());
            code = 1;
        }
        ::_exit(code);
    }
    return pid;
}

int waitExit(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Two documents of different lengths: a reader that caught a half-written file would see
// neither.
TEST(ReliabilitySettingsFile, AReaderSeesTheOldOrTheNewFileWhileAnotherProcessSaves) {
    TempFolder dir;
    const fs::path path = dir.path() / "Tocalet.ini";
    const std::string small = "[Config]\r\nSound=" + std::string(100, 's') + "\r\n\r\n";
    const std::string large = "[Config]\r\nSound=" + std::string(200'000, 'l') + "\r\n\r\n";
    writeFile(path, small);
    const int saves = kSanitized ? 100 : 300;

    const pid_t writer = spawn([&] {
        for (int i = 0; i < saves; ++i) {
            TSettingsFile file = platform::openSettings(path.string());
            file.WriteString("Config", "Sound",
                             std::string(i % 2 ? 100 : 200'000, i % 2 ? 's' : 'l'));
            platform::saveSettings(file);
        }
    });
    ASSERT_GT(writer, 0);
    std::set<std::size_t> seen;
    int reads = 0;
    for (;;) {
        int status = 0;
        const bool done = ::waitpid(writer, &status, WNOHANG) == writer;
        const std::string bytes = readFile(path);
        ASSERT_TRUE(bytes == small || bytes == large) << "a file of " << bytes.size() << " bytes";
        TSettingsFile doc = platform::openSettings(path.string());
        const std::size_t sound = doc.ReadString("Config", "Sound", "").size();
        ASSERT_TRUE(sound == 100 || sound == 200'000) << sound;
        seen.insert(bytes.size());
        ++reads;
        if (done) {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            break;
        }
    }
    EXPECT_EQ(seen.size(), 2u) << "the reader never saw both versions in " << reads << " reads";
    // Nothing is left beside the file: every new file was renamed over it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// Each copy writes only its own keys, as the close request and the options dialog do. Taking
// turns, each save finds the other's latest values. Saving at the same time, neither copy locks
// the file, so a save may carry the other's keys as they were when it opened the file, or not
// at all if it opened the file before the other's first save; but a reader never finds half a
// file or a broken section.
TEST(ReliabilitySettingsFile, TwoCopiesSavingKeepEachOthersKeys) {
    TempFolder dir;
    const fs::path path = dir.path() / "Tocalet.ini";
    const int rounds = kSanitized ? 60 : 200;
    auto copy = [&](const char* section, const char* key, int from, int step, int fdIn, int fdOut) {
        return spawn([=] {
            for (int i = from; i < rounds; i += step) {
                char token = 0;
                if (fdIn >= 0 && ::read(fdIn, &token, 1) != 1) throw std::runtime_error("pipe");
                TSettingsFile file = platform::openSettings(path.string());
                file.WriteInteger(section, key, i);
                platform::saveSettings(file);
                if (fdOut >= 0 && ::write(fdOut, &token, 1) != 1) throw std::runtime_error("pipe");
            }
        });
    };

    {
        SCOPED_TRACE("in turn");
        int aToB[2], bToA[2];
        ASSERT_EQ(::pipe(aToB), 0);
        ASSERT_EQ(::pipe(bToA), 0);
        ASSERT_EQ(::write(bToA[1], "t", 1), 1);  // A goes first
        const pid_t a = copy("Window", "Left", 0, 2, bToA[0], aToB[1]);
        const pid_t b = copy("Alarm0", "Min", 1, 2, aToB[0], bToA[1]);
        EXPECT_EQ(waitExit(a), 0);
        EXPECT_EQ(waitExit(b), 0);
        for (int fd : {aToB[0], aToB[1], bToA[0], bToA[1]}) ::close(fd);
        const TSettingsFile file = platform::openSettings(path.string());
        EXPECT_EQ(file.ReadInteger("Window", "Left", -1), rounds - 2);
        EXPECT_EQ(file.ReadInteger("Alarm0", "Min", -1), rounds - 1);
    }
    {
        SCOPED_TRACE("at the same time");
        fs::remove(path);
        const pid_t a = copy("Window", "Left", 0, 1, -1, -1);
        const pid_t b = copy("Alarm0", "Min", 0, 1, -1, -1);
        bool aDone = false, bDone = false;
        for (;;) {
            int status = 0;
            if (!aDone && ::waitpid(a, &status, WNOHANG) == a) aDone = true;
            if (!bDone && ::waitpid(b, &status, WNOHANG) == b) bDone = true;
            if (!fs::exists(path)) continue;
            const std::string bytes = readFile(path);
            ASSERT_TRUE(bytes.ends_with("\r\n\r\n")) << "a cut file: " << bytes;
            const TSettingsFile file = platform::openSettings(path.string());
            for (const auto& s : file.sections()) {
                ASSERT_EQ(s.lines.size(), 1u) << s.name;
                const int value = file.ReadInteger(s.name, s.lines.front().key, -1);
                ASSERT_TRUE(value >= 0 && value < rounds) << value;
            }
            ASSERT_LE(file.sections().size(), 2u);
            if (aDone && bDone) break;
        }
        // The last save of all was some copy's last round, so its own key holds its last value.
        const TSettingsFile file = platform::openSettings(path.string());
        EXPECT_TRUE(file.ReadInteger("Window", "Left", -1) == rounds - 1 ||
                    file.ReadInteger("Alarm0", "Min", -1) == rounds - 1);
    }
}

}  // namespace
