#include "platform/SettingsStorage.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <random>
#include <string_view>
#include <utility>

#include "platform/FileRights.h"

namespace platform {

using settings::SettingsError;

static_assert(kMaxSettingsBytes >= 1024 * 1024);

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

std::optional<std::string> readWholeFile(const std::string& path) {
    // Without O_NONBLOCK a FIFO in the file's place would block the open until a writer came.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throw SettingsError(settings::openErrorText(path));
    }
    // Only a regular file ends: a device or a FIFO could give bytes for ever.
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uintmax_t>(st.st_size) > kMaxSettingsBytes) {
        throw SettingsError(settings::openErrorText(path));
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw SettingsError(settings::openErrorText(path));
        if (n == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
        // A file that grows while it is read is held to the same cap.
        if (bytes.size() > kMaxSettingsBytes) throw SettingsError(settings::openErrorText(path));
    }
}

// A write past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. While this
// guard lives the signal stays blocked for the calling thread, so the write fails with EFBIG
// instead, and a signal it raised meanwhile is taken off before the old mask comes back.
class FileSizeSignalBlock {
public:
    FileSizeSignalBlock() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGXFSZ);
        pthread_sigmask(SIG_BLOCK, &set_, &old_);
    }
    FileSizeSignalBlock(const FileSizeSignalBlock&) = delete;
    FileSizeSignalBlock& operator=(const FileSizeSignalBlock&) = delete;
    ~FileSizeSignalBlock() {
        if (!sigismember(&old_, SIGXFSZ)) {
            sigset_t pending;
            const timespec now{};
            if (sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ)) {
                sigtimedwait(&set_, nullptr, &now);
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }

private:
    sigset_t set_;
    sigset_t old_;
};

bool writeAll(int fd, std::string_view bytes) {
    FileSizeSignalBlock block;
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string randomSuffix() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 engine{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
    std::string suffix(6, ' ');
    for (char& c : suffix) c = alphabet[pick(engine)];
    return suffix;
}

// The file that a save replaces. A symlink is followed, so that it stays a link to the new
// contents, only when the link is the user's own (or root's) and points at a regular file of the
// user: a link that someone else left in a shared folder must not make the save replace another
// file of this user, and root's save must not replace a file through a link at all unless the
// file is root's. Nullopt: the save is refused.
std::optional<std::string> replacedFile(const std::string& path) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    const uid_t user = ::geteuid();
    if (link.st_uid != user && link.st_uid != 0) return std::nullopt;
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0 || !S_ISREG(target.st_mode) || target.st_uid != user)
        return std::nullopt;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return std::nullopt;
    std::string file(resolved);
    std::free(resolved);
    return file;
}

}  // namespace

settings::TSettingsFile openSettings(const std::string& path) {
    const std::optional<std::string> bytes = readWholeFile(path);
    return settings::TSettingsFile::fromBytes(path, bytes ? *bytes : std::string());
}

// The document goes to a new file beside the old one, which is renamed over it only when every
// byte has reached the disk: a failed save leaves the old file as it was.
void saveSettings(const settings::TSettingsFile& file) {
    const std::string& path = file.path();
    const SettingsError createError(settings::createErrorText(path));
    const std::optional<std::string> target = replacedFile(path);
    if (!target) throw createError;

    mode_t mode = 0666;
    std::optional<struct stat> old;
    struct stat st {};
    if (::lstat(target->c_str(), &st) == 0) {
        // A read-only file is not replaced, even where its folder would allow the rename, and
        // nothing but a regular file is ever replaced.
        if (!S_ISREG(st.st_mode) || !mayWrite(st)) throw createError;
        mode = st.st_mode & 07777;
        old = st;
    } else if (errno != ENOENT) {
        throw createError;
    }

    const std::size_t slash = target->rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target->substr(0, slash + 1);
    const std::string name = target->substr(folder.size());
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = folder + '.' + name + '.' + randomSuffix();
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) throw createError;
    FileDescriptor out(fd);

    auto fail = [&](const SettingsError& error) {
        if (out.get() >= 0) ::close(out.release());
        ::unlink(temp.c_str());
        throw error;
    };
    if (old) {
        // The new file takes the old one's owner where this process may give it; root always
        // may, and must, or a user's file would become root's and the user could not save it.
        if ((old->st_uid != ::geteuid() || old->st_gid != ::getegid()) &&
            ::fchown(out.get(), old->st_uid, old->st_gid) != 0 && ::geteuid() == 0)
            fail(createError);
        // open() applied the umask; the old file's bits are copied as they were. After the
        // owner, since a change of owner clears the set-id bits.
        if (::fchmod(out.get(), mode) != 0) fail(createError);
    }
    const SettingsError writeError(settings::writeErrorText());
    if (!writeAll(out.get(), file.serialize())) fail(writeError);
    if (::fsync(out.get()) != 0) fail(writeError);
    if (::close(out.release()) != 0) fail(writeError);
    if (::rename(temp.c_str(), target->c_str()) != 0) fail(createError);
}

void ensureParentFolder(const std::string& path) {
    const std::size_t end = path.rfind('/');
    if (end == std::string::npos || end == 0) return;
    for (std::size_t slash = path.find('/', 1); slash <= end; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        struct stat st {};
        if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            throw SettingsError(settings::createErrorText(path));
        }
    }
    struct stat st {};
    if (::stat(path.substr(0, end).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        throw SettingsError(settings::createErrorText(path));
    }
}

void changeSettings(const std::string& path,
                    const std::function<void(settings::TSettingsFile&)>& change) {
    settings::TSettingsFile file = openSettings(path);
    change(file);
    ensureParentFolder(path);
    saveSettings(file);
}

}  // namespace platform
