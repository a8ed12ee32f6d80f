#include "platform/SoundLookup.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/Environment.h"
#include "settings/Utf8Path.h"

namespace platform {

namespace {

constexpr char kSystemSounds[] = "/usr/share/sounds";

std::vector<std::string> splitList(std::string_view text, char delimiter) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(delimiter, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string join(std::string folder, std::string_view name) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    folder += name;
    return folder;
}

std::uint32_t le16(const char* p) {
    return static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8;
}

std::uint32_t le32(const char* p) { return le16(p) | le16(p + 2) << 16; }

// Qt's decoder skips a chunk it does not know, header included, in reads of at most 16 KB from
// a stream that has already delivered the whole file; of a larger one it waits for the rest for
// ever.
constexpr std::uint64_t kMaxSkippedChunkBytes = 16384;

// What Qt Multimedia 6.4 plays in full through PulseAudio. At 20 frames a second or fewer it
// divides by zero and kills the process; a rate it reads as negative, or 32 channels or more, is
// silence without an error. It sends 24-bit samples out as 16-bit, and of a stream of more than
// about 3.3 MB a second it loses the end (from about 5.5 MB a second, all of it).
bool playableFormat(std::uint32_t channels, std::uint32_t rate, std::uint32_t bits) {
    constexpr std::uint64_t kMaxBytesPerSecond = 384'000 * 8;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    if (channels < 1 || channels > 8 || rate < 8'000 || rate > 384'000) return false;
    const std::uint64_t sentBytes = bits == 24 ? 2 : bits / 8;
    return std::uint64_t{rate} * channels * sentBytes <= kMaxBytesPerSecond;
}

}  // namespace

SoundFolders foldersFromEnvironment(const std::string& exePath) {
    SoundFolders folders;
    const std::size_t slash = exePath.rfind('/');
    if (slash != std::string::npos) folders.exeDir = slash == 0 ? "/" : exePath.substr(0, slash);
    folders.xdgDataDirs = environment("XDG_DATA_DIRS");
    folders.dataHome = environment("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is invalid and ignored, as the base directory rules say.
    if (!folders.dataHome.starts_with('/')) {
        const std::string home = environment("HOME");
        folders.dataHome = home.starts_with('/') ? join(home, ".local/share") : std::string();
    }
    return folders;
}

std::string resolveSoundFile(const std::string& name, const SoundFolders& folders,
                             const std::function<bool(const std::string&)>& isFile) {
    if (name.empty() || name.find('/') != std::string::npos) return name;

    std::vector<std::string> candidates;
    if (!folders.exeDir.empty()) {
        candidates.push_back(join(folders.exeDir, name));
        candidates.push_back(join(join(folders.exeDir, "../share/tocalet/sounds"), name));
    }
    if (folders.dataHome.starts_with('/'))
        candidates.push_back(join(join(folders.dataHome, "sounds"), name));
    const std::string dataDirs =
        folders.xdgDataDirs.empty() ? "/usr/local/share:/usr/share" : folders.xdgDataDirs;
    for (const std::string& dir : splitList(dataDirs, ':')) {
        // XDG base directories must be absolute: relative entries are ignored.
        if (dir.front() == '/') candidates.push_back(join(join(dir, "sounds"), name));
    }

    for (const std::string& file : candidates) {
        if (isFile(file)) return file;
    }
    return {};
}

bool isRiffWave(const std::string& text) {
    const std::filesystem::path path = settings::pathFromUtf8(text);
    std::error_code error;
    // Anything else (a FIFO, a device) could block the open or never end.
    if (!std::filesystem::is_regular_file(path, error)) return false;
    const std::uintmax_t fileSize = std::filesystem::file_size(path, error);
    if (error) return false;

    std::ifstream in(path, std::ios::binary);
    std::array<char, 12> riff{};
    if (!in.read(riff.data(), riff.size())) return false;
    if (std::string_view(riff.data(), 4) != "RIFF" ||
        std::string_view(riff.data() + 8, 4) != "WAVE")
        return false;

    std::uint64_t frameBytes = 0;
    std::uint64_t offset = riff.size();
    while (offset + 8 <= fileSize) {
        std::array<char, 8> header{};
        in.seekg(static_cast<std::streamoff>(offset));
        if (!in.read(header.data(), header.size())) return false;
        const std::string_view id(header.data(), 4);
        const std::uint64_t size = le32(header.data() + 4);
        const std::uint64_t body = offset + header.size();

        if (id == "fmt ") {
            std::array<char, 16> fmt{};
            if (size < fmt.size() || !in.read(fmt.data(), fmt.size())) return false;
            const std::uint32_t format = le16(fmt.data());
            const std::uint32_t channels = le16(fmt.data() + 2);
            const std::uint32_t rate = le32(fmt.data() + 4);
            const std::uint32_t bits = le16(fmt.data() + 14);
            if (format != 1 || !playableFormat(channels, rate, bits)) return false;
            frameBytes = std::uint64_t{channels} * (bits / 8);
        } else if (id == "data") {
            return frameBytes != 0 && size != 0 && size % frameBytes == 0 &&
                   body + size <= fileSize;
        } else if (header.size() + size > kMaxSkippedChunkBytes) {
            return false;
        }
        if (size % 2 != 0) return false;
        offset = body + size;
    }
    return false;
}

std::string browseStartFolder(const std::string& soundDir) {
    if (!soundDir.empty()) return soundDir;
    std::error_code error;
    if (std::filesystem::is_directory(settings::pathFromUtf8(kSystemSounds), error))
        return kSystemSounds;
    const std::string home = environment("HOME");
    return home.empty() ? "/" : home;
}

PulseEnvironment pulseEnvironmentFromProcess() {
    return {environment("PULSE_SERVER"), environment("PULSE_RUNTIME_PATH"),
            environment("XDG_RUNTIME_DIR")};
}

std::optional<std::vector<std::string>> pulseServerSockets(const PulseEnvironment& env) {
    std::vector<std::string> sockets;
    if (!env.server.empty()) {
        for (std::string entry : splitList(env.server, ' ')) {
            // "{machine-id}" limits an entry to one host; it does not change the address.
            if (entry.front() == '{') {
                const std::size_t close = entry.find('}');
                if (close == std::string::npos) continue;
                entry.erase(0, close + 1);
            }
            if (entry.starts_with("unix:")) entry.erase(0, 5);
            if (entry.empty() || entry.front() != '/') return std::nullopt;
            sockets.push_back(entry);
        }
        return sockets;
    }
    if (!env.runtimePath.empty()) {
        sockets.push_back(join(env.runtimePath, "native"));
    } else if (!env.xdgRuntimeDir.empty()) {
        sockets.push_back(join(env.xdgRuntimeDir, "pulse/native"));
    }
    sockets.push_back("/var/run/pulse/native");
    return sockets;
}

}  // namespace platform
