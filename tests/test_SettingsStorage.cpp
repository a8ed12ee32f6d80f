#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/SettingsStorage.h"
#include "support/SampleSettings.h"
#include "support/Tools.h"

namespace {

using platform::openSettings;
using platform::saveSettings;
using settings::SettingsError;
using settings::TSettingsFile;
namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a mismatch
// with the expected text rather than as an exception.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Truncates an existing file in place, so its owner and mode stay as they were.
void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Returns a set because readdir gives no fixed order. An unreadable folder yields a marker name,
// so it cannot pass for an empty folder in a comparison.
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

// These messages are compared in full, including the path. It is the path the caller passed in:
// for a link the tests expect the link's name, not its target's.
std::string openError(const fs::path& p) { return "ファイル " + p.string() + " は開けません"; }
std::string createError(const fs::path& p) {
    return "ファイル " + p.string() + " を作成できません";
}
const std::string writeError = "ストリームへの書き込みエラー";

// Turns the outcome of a call into text that can be compared. Only SettingsError is caught, so
// another exception type escapes and fails the test, and a call that succeeds gives a marker that
// equals none of the expected messages.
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
        // root is empty when mkdtemp failed, and iterating over an empty path would throw.
        if (root.empty()) return;
        // Folders that a test made read-only must be writable again to be removed.
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            // is_directory follows links, so the second check keeps the mode change from reaching
            // a folder through a link. The iterator enters a folder only on its next step, after
            // the bits have been added.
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
        // The path does not exist yet, so the document starts empty. The second block opens the
        // file again, which makes its changes build on what was read back from disk and not on the
        // first object.
        TSettingsFile file = openSettings(path.string());
        EXPECT_TRUE(file.sections().empty());
        sample::writeOptionsOk(file);
        saveSettings(file);
    }
    {
        TSettingsFile file = openSettings(path.string());
        sample::writeCloseRequest(file);
        saveSettings(file);
    }
    EXPECT_EQ(readFile(path), sample::sampleFile);
    EXPECT_EQ(folderNames(root), std::set<std::string>{"timer.ini"});

    const TSettingsFile file = openSettings(path.string());
    // Each default differs from the expected value, such as -1 against 10 or true against false,
    // so a key that is not found cannot pass. The spellings "window" and "Window" both find their
    // values, so the case of a section name does not matter.
    EXPECT_EQ(file.ReadInteger("Alarm2", "Min", -1), 10);
    EXPECT_FALSE(file.ReadBool("alarm1", "chk", true));
    EXPECT_EQ(file.ReadString("CONFIG", "Sound", ""), "C:\\WINDOWS\\Media\\chimes.wav");
    EXPECT_EQ(file.ReadInteger("window", "Left", 0), 640);
    EXPECT_TRUE(file.ReadBool("Window", "StayOnTop", false));
}

TEST_F(SettingsFileOnDisk, MissingFileIsAnEmptyDocumentAndReadingCreatesNothing) {
    // The second path lacks its parent folder as well. Both count as an empty document, and
    // reading returns the given default, here 116.
    for (const fs::path& path : {root / "timer.ini", root / "no-folder" / "timer.ini"}) {
        SCOPED_TRACE(path.string());
        const TSettingsFile file = openSettings(path.string());
        EXPECT_TRUE(file.sections().empty());
        EXPECT_EQ(file.ReadInteger("Window", "Top", 116), 116);
    }
    EXPECT_TRUE(folderNames(root).empty());
}

TEST_F(SettingsFileOnDisk, AFolderInPlaceOfTheFileCannotBeOpenedOrReplaced) {
    const fs::path path = root / "timer.ini";
    fs::create_directory(path);
    EXPECT_EQ(errorOf([&] { TSettingsFile file = openSettings(path.string()); }), openError(path));

    // fromBytes builds the document without touching the disk. openSettings would already throw
    // for this path, and the save would not be reached.
    TSettingsFile file = TSettingsFile::fromBytes(path.string(), "[A]\r\nx=1\r\n");
    EXPECT_EQ(errorOf([&] { saveSettings(file); }), createError(path));
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(folderNames(root), std::set<std::string>{"timer.ini"});
}

TEST_F(SettingsFileOnDisk, SaveIntoAMissingFolderIsACreateError) {
    const fs::path path = root / "no-folder" / "timer.ini";
    TSettingsFile file = TSettingsFile::fromBytes(path.string(), "[A]\r\nx=1\r\n");
    // Saving does not make missing parent folders; ensureParentFolder does that and has to run
    // first.
    EXPECT_EQ(errorOf([&] { saveSettings(file); }), createError(path));
    EXPECT_TRUE(folderNames(root).empty());
}

TEST_F(SettingsFileOnDisk, SaveKeepsThePermissionBits) {
    // The umask can only be read by setting it, so it is changed and put back at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);

    const fs::path created = root / "new.ini";
    saveSettings(TSettingsFile::fromBytes(created.string(), "[A]\r\n"));
    struct stat st {};
    ASSERT_EQ(::stat(created.c_str(), &st), 0);
    // A new file gets the usual mode for created files: with a umask of 022, 0666 becomes 0644.
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);

    const fs::path existing = root / "old.ini";
    writeFile(existing, "[A]\r\nx=1\r\n");
    // 0640 differs from the 0644 that a new file gets under the common umask of 022, so a save
    // that drops the old mode shows up below.
    ASSERT_EQ(::chmod(existing.c_str(), 0640), 0);
    TSettingsFile file = openSettings(existing.string());
    file.WriteInteger("A", "x", 2);
    saveSettings(file);
    ASSERT_EQ(::stat(existing.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Saving writes a blank line after the section, which the input lacked, hence the extra "\r\n"
    // at the end.
    EXPECT_EQ(readFile(existing), "[A]\r\nx=2\r\n\r\n");
}

TEST_F(SettingsFileOnDisk, ASymlinkedFileStaysALink) {
    const fs::path real = root / "real.ini";
    const fs::path link = root / "timer.ini";
    writeFile(real, "[A]\r\nx=1\r\n");
    // The target is relative, so it resolves against the folder that holds the link, not the
    // working directory.
    fs::create_symlink("real.ini", link);

    TSettingsFile file = openSettings(link.string());
    file.WriteInteger("A", "x", 2);
    saveSettings(file);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(real), "[A]\r\nx=2\r\n\r\n");
    EXPECT_EQ(folderNames(root), (std::set<std::string>{"real.ini", "timer.ini"}));

    // A link to nothing opens as an empty document, like a missing file, but saving through it is
    // refused instead of creating the target.
    const fs::path dangling = root / "dangling.ini";
    fs::create_symlink("nowhere.ini", dangling);
    TSettingsFile broken = openSettings(dangling.string());
    EXPECT_TRUE(broken.sections().empty());
    broken.WriteInteger("A", "x", 1);
    EXPECT_EQ(errorOf([&] { saveSettings(broken); }), createError(dangling));
    EXPECT_FALSE(fs::exists(root / "nowhere.ini"));
}

TEST_F(SettingsFileOnDisk, EnsureParentFolderMakesTheMissingFolders) {
    const fs::path path = root / "config" / "tocalet" / "tocalet.ini";
    platform::ensureParentFolder(path.string());
    ASSERT_TRUE(fs::is_directory(path.parent_path()));
    struct stat st {};
    ASSERT_EQ(::stat(path.parent_path().c_str(), &st), 0);
    // Folders that had to be made are private to the user.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(fs::exists(path));

    // A folder that already exists keeps its mode: 0750 must not be tightened to 0700 by a second
    // call.
    ASSERT_EQ(::chmod(path.parent_path().c_str(), 0750), 0);
    platform::ensureParentFolder(path.string());
    ASSERT_EQ(::stat(path.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u);

    // A regular file in the middle of the path makes the folders impossible to create. The message
    // names the settings file, not the folder that failed.
    std::ofstream(root / "file").put('\n');
    const fs::path blocked = root / "file" / "tocalet" / "tocalet.ini";
    try {
        platform::ensureParentFolder(blocked.string());
        ADD_FAILURE() << "no error";
    } catch (const settings::SettingsError& e) {
        EXPECT_EQ(std::string(e.what()), "ファイル " + blocked.string() + " を作成できません");
    }
}

struct ChildResult {
    int exitCode = -1;  // -1 when the child did not exit by itself
    std::string output;
};

// The first element is the program and the rest are its arguments, so args must not be empty. The
// byte strings go through QFile::decodeName because Qt takes file names as QString.
ChildResult run(const std::vector<std::string>& args, const QStringList& env = {}) {
    QStringList rest;
    for (std::size_t i = 1; i < args.size(); ++i) rest << QFile::decodeName(args[i].c_str());
    support::ChildOptions options;
    options.timeoutMs = 60'000;
    options.env = support::environmentWith(env);
    const support::ChildRun child =
        support::runChild(QFile::decodeName(args.front().c_str()), rest, options);
    return {child.exitCode, child.output.toStdString()};
}

// Watches the thread that made it: when that thread sleeps in open(), as a reader of a FIFO
// without O_NONBLOCK does until a writer comes, it notes so and opens the FIFO for writing, which
// lets the reader go on. A reader that would block then fails the test at once.
class FifoRescue {
public:
    explicit FifoRescue(fs::path fifo)
        : reader_(::gettid()), thread_([this, fifo = std::move(fifo)] {
              std::unique_lock lock(mutex_);
              while (
                  !done_.wait_for(lock, std::chrono::milliseconds(5), [this] { return stop_; })) {
                  if (!readerSleepsInOpen()) continue;
                  blocked_ = true;
                  const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0) ::close(fd);
              }
          }) {}
    ~FifoRescue() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        done_.notify_all();
        thread_.join();
    }

    bool readerBlocked() const { return blocked_; }

private:
    // Asleep (state S) inside open or openat, as /proc tells it.
    bool readerSleepsInOpen() const {
        const std::string task = "/proc/self/task/" + std::to_string(reader_);
        std::istringstream stat(readFile(task + "/stat"));
        std::string pid, name, state;
        stat >> pid >> name >> state;
        std::istringstream call(readFile(task + "/syscall"));
        long number = -1;
        call >> number;
        return state == "S" && (number == SYS_openat || number == SYS_open);
    }

    const pid_t reader_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool stop_ = false;
    std::atomic<bool> blocked_ = false;
    // Must stay the last member: members are initialized in declaration order, and the thread uses
    // the mutex, the condition variable and the flag as soon as it starts.
    std::thread thread_;
};

TEST_F(SettingsFileOnDisk, OnlyARegularFileIsReadAndNothingElseIsReplaced) {
    const fs::path fifo = root / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(root / "folder");
    const struct {
        const char* name;
        fs::path target;
    } cases[] = {
        {"a FIFO, which blocks an open without O_NONBLOCK", fifo},
        {"a character device", "/dev/null"},
        {"a folder", root / "folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path link = root / "timer.ini";
        fs::remove(link);
        fs::create_symlink(c.target, link);
        {
            FifoRescue rescue(fifo);
            EXPECT_EQ(errorOf([&] { openSettings(link.string()); }), openError(link));
            EXPECT_EQ(errorOf([&] { openSettings(c.target.string()); }), openError(c.target));
            EXPECT_FALSE(rescue.readerBlocked()) << "the read waited in open() for a writer";
        }
        TSettingsFile file = TSettingsFile::fromBytes(link.string(), "[A]\r\nx=1\r\n");
        EXPECT_EQ(errorOf([&] { saveSettings(file); }), createError(link));
        TSettingsFile direct = TSettingsFile::fromBytes(c.target.string(), "[A]\r\nx=1\r\n");
        EXPECT_EQ(errorOf([&] { saveSettings(direct); }), createError(c.target));
        EXPECT_TRUE(fs::is_symlink(link));
    }
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_directory(root / "folder"));
    EXPECT_TRUE(fs::is_empty(root / "folder"));
}

TEST_F(SettingsFileOnDisk, AFileAboveTheSizeCapIsAnOpenError) {
    const fs::path path = root / "timer.ini";
    const std::string head = "[Config]\r\nSound=s.wav\r\n";
    // Sparse: the holes read as NUL, which ends the text, so only the head counts.
    writeFile(path, head);
    // A file of exactly the cap is still accepted; one byte more is refused.
    fs::resize_file(path, platform::kMaxSettingsBytes);
    EXPECT_EQ(openSettings(path.string()).ReadString("Config", "Sound", ""), "s.wav");

    fs::resize_file(path, platform::kMaxSettingsBytes + 1);
    EXPECT_EQ(errorOf([&] { openSettings(path.string()); }), openError(path));
    // 4 GiB is 2 to the power of 32, which becomes 0 when cut to 32 bits and would then pass a
    // size check. The shift is done in uintmax_t because it would overflow an int.
    fs::resize_file(path, std::uintmax_t{4} << 30);
    EXPECT_EQ(errorOf([&] { openSettings(path.string()); }), openError(path));
    EXPECT_EQ(fs::file_size(path), std::uintmax_t{4} << 30);
}

TEST_F(SettingsFileOnDisk, ALinkToAnEndlessDeviceIsAnOpenErrorWithinLittleMemory) {
    const fs::path link = root / "timer.ini";
    fs::create_symlink("/dev/zero", link);
    // Read to its end, /dev/zero would take all memory; the limit makes that an abort.
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer reserves more address space than any such limit allows; its own
    // limit on resident memory stands in.
    const ChildResult result = run({SETTINGS_SAVE_CHILD, "open", link.string()},
                                   {QStringLiteral("ASAN_OPTIONS=hard_rss_limit_mb=1024")});
#else
    // 1073741824 bytes are 1 GiB, the same amount as the 1024 MB used in the other branch.
    const ChildResult result =
        run({SETTINGS_SAVE_CHILD, "--memory", "1073741824", "open", link.string()});
#endif
    // Exit code 1 together with the message shows that the child reported the error itself. A
    // child killed by the limit would give -1.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, openError(link));
}

// A link whose owner and target are not the user's own is not written through: someone else's
// link in a shared folder could otherwise make the save replace any file the user may write.
TEST_F(SettingsFileOnDisk, RootWritesThroughALinkOnlyToAFileOfRoot) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const std::string old = "[A]\r\nx=1\r\n\r\n";
    // Root is the saving user here, so only the case where both the link and the file belong to
    // root may be written through. In the other two a single foreign owner is enough to refuse.
    const struct {
        const char* name;
        uid_t linkOwner;
        uid_t fileOwner;
        bool writtenThrough;
    } cases[] = {
        {"root's link to root's file", 0, 0, true},
        {"root's link to another user's file", 0, nobody->pw_uid, false},
        {"another user's link to root's file", nobody->pw_uid, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path real = root / "real.ini";
        const fs::path link = root / "timer.ini";
        fs::remove(link);
        writeFile(real, old);
        ASSERT_EQ(::chown(real.c_str(), c.fileOwner, 0), 0);
        fs::create_symlink("real.ini", link);
        // lchown changes the owner of the link itself; chown would follow it and change real.ini.
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, 0), 0);

        TSettingsFile file = openSettings(link.string());
        file.WriteInteger("A", "x", 2);
        if (c.writtenThrough) {
            saveSettings(file);
            EXPECT_EQ(readFile(real), "[A]\r\nx=2\r\n\r\n");
        } else {
            EXPECT_EQ(errorOf([&] { saveSettings(file); }), createError(link));
            EXPECT_EQ(readFile(real), old);
        }
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(folderNames(root), (std::set<std::string>{"real.ini", "timer.ini"}));
    }
}

TEST_F(SettingsFileOnDisk, RootKeepsAUsersFileTheUsersAndLeavesAReadOnlyFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const fs::path path = root / "timer.ini";
    writeFile(path, "[A]\r\nx=1\r\n");
    ASSERT_EQ(::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

    TSettingsFile file = openSettings(path.string());
    file.WriteInteger("A", "x", 2);
    saveSettings(file);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The save runs as root, yet the file must still belong to nobody afterwards. Otherwise the
    // user could lose access to their own settings, as mode 0640 gives others nothing.
    EXPECT_EQ(st.st_uid, nobody->pw_uid);
    EXPECT_EQ(st.st_gid, nobody->pw_gid);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(readFile(path), "[A]\r\nx=2\r\n\r\n");

    // Root passes access(W_OK) for every file; the mode bits say this one is read-only.
    const std::string old = readFile(path);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(errorOf([&] { saveSettings(file); }), createError(path));
    EXPECT_EQ(readFile(path), old);
    // The same mode is tried again with root as the owner, which shows that the missing write bits
    // cause the refusal and not the foreign owner.
    ASSERT_EQ(::chown(path.c_str(), 0, 0), 0);
    EXPECT_EQ(errorOf([&] { saveSettings(file); }), createError(path));
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(folderNames(root), std::set<std::string>{"timer.ini"});
}

TEST_F(SettingsFileOnDisk, AWriteStoppedByTheFileSizeLimitKeepsTheOldFile) {
    const fs::path path = root / "timer.ini";
    const std::string old = "[Config]\r\nSound=chimes.wav\r\n\r\n";
    // Going over the limit raises SIGXFSZ, whose default action ends the process. The second case
    // expects exit code 1 as well, so the child has to survive the signal and report a write
    // error.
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
        // The value is 20000 characters long and the limit 4096 bytes, so the write must stop
        // partway. The old content and a folder with no extra names show that the partial data did
        // not reach the settings file or stay behind.
        std::vector<std::string> args{SETTINGS_SAVE_CHILD, "--fsize", "4096"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"save", path.string(), "20000"});
        const ChildResult result = run(args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.output, writeError);
        EXPECT_EQ(readFile(path), old);
        EXPECT_EQ(folderNames(root), std::set<std::string>{"timer.ini"});
    }

    // The same save without the limit succeeds, so the failures above come from the limit and not
    // from the arguments.
    const ChildResult unlimited = run({SETTINGS_SAVE_CHILD, "save", path.string(), "20000"});
    EXPECT_EQ(unlimited.output, "saved");
    EXPECT_EQ(readFile(path), "[Config]\r\nSound=" + std::string(20000, 'x') + "\r\n\r\n");
}

// Looks for an executable in the folders of PATH, such as "/usr/bin" plus "/setpriv". An unset
// PATH counts as empty and gives false, and empty entries are skipped.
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
            // A skip in SetUp returns from it at once and keeps the test body from running, so the
            // members below stay unset; TearDown still runs.
            if (!onPath("setpriv")) GTEST_SKIP() << "running as root without setpriv";
            // Stays empty when the tests do not run as root; the child then starts directly with
            // the current user's rights.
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

    // Puts the prefix before the child, so as root the program started is setpriv, which drops to
    // nobody and then runs the copied child with args.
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

    // Only the mode of the file changes before the second run, so its success shows that the error
    // above came from the missing read permission.
    fs::permissions(path, fs::perms(0644));
    EXPECT_EQ(runChild({"open", path.string()}).output, "opened");
}

TEST_F(SettingsFileUnprivileged, AReadOnlyFileOrFolderIsACreateErrorAndKeepsTheOldFile) {
    const fs::path path = data / "timer.ini";
    const std::string old = "[Config]\r\nSound=chimes.wav\r\n\r\n";
    // Saving needs both a writable file and a writable folder. Each case takes away one of them
    // while the other stays open, so neither check can hide behind the other.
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

    // With both opened up, the same command succeeds, which ties the two failures to the modes
    // alone.
    fs::permissions(data, fs::perms(0777));
    fs::permissions(path, fs::perms(0666));
    EXPECT_EQ(runChild({"save", path.string(), "10"}).output, "saved");
}

TEST_F(SettingsFileUnprivileged, AUserWritesThroughALinkOnlyToAFileOfTheirOwn) {
    // The prefix is set only under root, so this check also guards the chown calls below, which
    // need root.
    if (prefix.empty()) GTEST_SKIP() << "needs root, to make files of another user";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    fs::permissions(data, fs::perms(0777));
    const std::string old = "[Config]\r\nSound=chimes.wav\r\n\r\n";
    // The child runs as nobody while the links belong to root. Such a link is followed when the
    // file is nobody's own, but not when the file is root's, even though mode 0666 would allow the
    // write. A null output stands for the expected create error.
    const struct {
        const char* name;
        uid_t fileOwner;
        const char* output;
    } cases[] = {
        {"root's link to the user's file", nobody->pw_uid, "saved"},
        {"root's link to a file of root that anyone may write", 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path real = data / "real.ini";
        const fs::path link = data / "timer.ini";
        fs::remove(link);
        writeFile(real, old);
        ASSERT_EQ(::chown(real.c_str(), c.fileOwner, 0), 0);
        fs::permissions(real, fs::perms(0666));
        fs::create_symlink("real.ini", link);

        // The last argument is the length of the new value, so "3" gives "Sound=xxx".
        const ChildResult result = runChild({"save", link.string(), "3"});
        if (c.output) {
            EXPECT_EQ(result.output, c.output);
            EXPECT_EQ(readFile(real), "[Config]\r\nSound=xxx\r\n\r\n");
        } else {
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.output, createError(link));
            EXPECT_EQ(readFile(real), old);
        }
        EXPECT_TRUE(fs::is_symlink(link));
    }
}

}  // namespace
