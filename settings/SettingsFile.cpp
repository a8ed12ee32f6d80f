#include "settings/SettingsFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <utility>

namespace settings {

std::string openErrorText(std::string_view path) {
    return "ファイル " + std::string(path) + " は開けません";
}

std::string createErrorText(std::string_view path) {
    return "ファイル " + std::string(path) + " を作成できません";
}

std::string writeErrorText() { return "ストリームへの書き込みエラー"; }

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::int32_t> parseHex(std::string_view digits) {
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        int d = hexDigit(c);
        if (d < 0) return std::nullopt;
        value = value << 4 | static_cast<std::uint32_t>(d);
    }
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> parseDecimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    const std::int64_t limit = negative ? -std::int64_t{INT32_MIN} : INT32_MAX;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > limit) return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

bool isStripped(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view strip(std::string_view s) {
    while (!s.empty() && isStripped(s.front())) s.remove_prefix(1);
    while (!s.empty() && isStripped(s.back())) s.remove_suffix(1);
    return s;
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    }
    return true;
}

// Keys are looked for from the end of their section, so the last occurrence wins. A section
// holds a handful of lines; only sections are many enough to need an index.
template <class Lines>
auto findEntry(Lines& lines, std::string_view key) -> decltype(&lines.front()) {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (!it->bare && sameName(it->key, key)) return &*it;
    }
    return nullptr;
}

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
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throw SettingsError(openErrorText(path));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) {
        throw SettingsError(openErrorText(path));
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw SettingsError(openErrorText(path));
        if (n == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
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

// The file that Save replaces: a symlink is followed so that it stays a link to the new contents.
std::optional<std::string> replacedFile(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return std::nullopt;
    std::string target(resolved);
    std::free(resolved);
    return target;
}

}  // namespace

std::size_t TSettingsFile::NameHash::operator()(std::string_view name) const noexcept {
    std::size_t h = 14695981039346656037ull;  // FNV-1a
    for (char c : name) h = (h ^ static_cast<unsigned char>(asciiLower(c))) * 1099511628211ull;
    return h;
}

bool TSettingsFile::NameEqual::operator()(std::string_view a, std::string_view b) const noexcept {
    return sameName(a, b);
}

std::optional<std::int32_t> parseIniInteger(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        if (text.starts_with(prefix)) return parseHex(text.substr(prefix.size()));
    }
    return parseDecimal(text);
}

TSettingsFile::TSettingsFile(std::string path) : path_(std::move(path)) {
    if (auto bytes = readWholeFile(path_)) load(*bytes);
}

TSettingsFile TSettingsFile::fromBytes(std::string path, std::string_view bytes) {
    TSettingsFile file;
    file.path_ = std::move(path);
    file.load(bytes);
    return file;
}

std::size_t TSettingsFile::appendSection(std::string name) {
    const std::size_t index = sections_.size();
    sections_.push_back({std::move(name), {}});
    sectionIndex_.insert_or_assign(sections_.back().name, index);
    return index;
}

std::optional<std::size_t> TSettingsFile::sectionAt(std::string_view name) const {
    const auto it = sectionIndex_.find(name);
    if (it == sectionIndex_.end()) return std::nullopt;
    return it->second;
}

const TSettingsFile::Line* TSettingsFile::lookup(std::string_view section,
                                                 std::string_view key) const {
    const auto s = sectionAt(section);
    return s ? findEntry(sections_[*s].lines, key) : nullptr;
}

void TSettingsFile::load(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\0'));
    bool inSection = false;
    while (!bytes.empty()) {
        std::size_t end = bytes.find_first_of("\r\n");
        std::string_view line = strip(bytes.substr(0, end));
        if (end == std::string_view::npos) {
            bytes = {};
        } else {
            bool crlf = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
            bytes.remove_prefix(end + (crlf ? 2 : 1));
        }

        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            appendSection(std::string(strip(line.substr(1, line.size() - 2))));
            inSection = true;
            continue;
        }
        if (!inSection) continue;
        std::vector<Line>& lines = sections_.back().lines;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            lines.push_back({"", std::string(line), true});
        } else {
            lines.push_back({std::string(strip(line.substr(0, eq))),
                             std::string(strip(line.substr(eq + 1))), false});
        }
    }
}

std::string TSettingsFile::ReadString(std::string_view section, std::string_view key,
                                      std::string_view def) const {
    const Line* entry = lookup(section, key);
    return std::string(entry ? std::string_view(entry->value) : def);
}

std::int32_t TSettingsFile::ReadInteger(std::string_view section, std::string_view key,
                                        std::int32_t def) const {
    const Line* entry = lookup(section, key);
    if (entry == nullptr) return def;
    return parseIniInteger(entry->value).value_or(def);
}

bool TSettingsFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TSettingsFile::WriteString(std::string_view section, std::string_view key,
                                std::string_view value) {
    const std::size_t s = sectionAt(section).value_or(sections_.size());
    if (s == sections_.size()) appendSection(std::string(section));
    std::vector<Line>& lines = sections_[s].lines;
    Line line{std::string(key), std::string(value), false};
    if (Line* entry = findEntry(lines, key)) {
        *entry = std::move(line);
    } else {
        lines.push_back(std::move(line));
    }
}

void TSettingsFile::WriteInteger(std::string_view section, std::string_view key,
                                 std::int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void TSettingsFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

std::string TSettingsFile::serialize() const {
    std::string out;
    for (const Section& s : sections_) {
        out += '[' + s.name + "]\r\n";
        for (const Line& line : s.lines) {
            if (!line.bare) out += line.key + '=';
            out += line.value + "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

// The document goes to a new file beside the old one, which is renamed over it only when every
// byte has reached the disk: a failed save leaves the old file as it was.
void TSettingsFile::Save() const {
    const SettingsError createError(createErrorText(path_));
    const std::optional<std::string> target = replacedFile(path_);
    if (!target) throw createError;

    mode_t mode = 0666;
    bool keepMode = false;
    struct stat st {};
    if (::stat(target->c_str(), &st) == 0) {
        // A read-only file is not replaced, even where its folder would allow the rename.
        if (!S_ISREG(st.st_mode) || ::faccessat(AT_FDCWD, target->c_str(), W_OK, AT_EACCESS) != 0) {
            throw createError;
        }
        mode = st.st_mode & 07777;
        keepMode = true;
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
    FileDescriptor file(fd);

    auto fail = [&](const SettingsError& error) {
        if (file.get() >= 0) ::close(file.release());
        ::unlink(temp.c_str());
        throw error;
    };
    // open() applied the umask; an old file's bits are copied as they were.
    if (keepMode && ::fchmod(file.get(), mode) != 0) fail(createError);
    const SettingsError writeError(writeErrorText());
    if (!writeAll(file.get(), serialize())) fail(writeError);
    if (::fsync(file.get()) != 0) fail(writeError);
    if (::close(file.release()) != 0) fail(writeError);
    if (::rename(temp.c_str(), target->c_str()) != 0) fail(createError);
}

}  // namespace settings
