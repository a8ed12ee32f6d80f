#include "platform/BusProbe.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// D-Bus addresses escape bytes as %XX.
std::string unescaped(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        unsigned byte = 0;
        if (value[i] == '%' && i + 2 < value.size() &&
            std::sscanf(std::string(value.substr(i + 1, 2)).c_str(), "%2x", &byte) == 1) {
            out.push_back(static_cast<char>(byte));
            i += 2;
        } else {
            out.push_back(value[i]);
        }
    }
    return out;
}

std::optional<std::string> keyOf(std::string_view entry, std::string_view key) {
    const std::size_t colon = entry.find(':');
    std::string_view pairs = entry.substr(colon + 1);
    while (!pairs.empty()) {
        const std::size_t comma = pairs.find(',');
        const std::string_view pair = pairs.substr(0, comma);
        const std::size_t equals = pair.find('=');
        if (equals != std::string_view::npos && pair.substr(0, equals) == key)
            return unescaped(pair.substr(equals + 1));
        if (comma == std::string_view::npos) break;
        pairs.remove_prefix(comma + 1);
    }
    return std::nullopt;
}

// The socket address of a unix: entry, or nullopt for an entry without path or abstract name.
std::optional<std::pair<sockaddr_un, socklen_t>> unixAddress(std::string_view entry) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::optional<std::string> path = keyOf(entry, "path");
    const std::optional<std::string> abstract = keyOf(entry, "abstract");
    const std::string& name = path ? *path : abstract ? *abstract : std::string();
    const std::size_t offset = abstract && !path ? 1 : 0;
    if ((!path && !abstract) || name.size() + offset >= sizeof address.sun_path)
        return std::nullopt;
    std::memcpy(address.sun_path + offset, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                               name.size() + (path ? 1 : 0));
    return std::pair(address, length);
}

bool sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

enum class Read { Some, Closed, TimedOut };

// Appends what the socket has to `into`, waiting for something until the deadline.
Read readSome(int fd, Clock::time_point deadline, std::string& into) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return Read::TimedOut;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) return Read::Closed;
        if (ready <= 0) continue;
        char buffer[256];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
            return Read::Some;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return Read::Closed;
    }
}

// org.freedesktop.DBus.Hello as a little-endian message with no body.
std::string helloMessage() {
    std::string m{'l', 1, 0, 1};
    auto u32 = [&m](std::uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) m.push_back(static_cast<char>(v >> shift));
    };
    auto align8 = [&m] {
        while (m.size() % 8 != 0) m.push_back('\0');
    };
    u32(0);  // body length
    u32(1);  // serial
    const std::size_t lengthAt = m.size();
    u32(0);
    const std::size_t fieldsFrom = m.size();
    auto field = [&](char code, char type, std::string_view value) {
        align8();
        m += {code, 1, type, '\0'};
        u32(static_cast<std::uint32_t>(value.size()));
        m.append(value);
        m.push_back('\0');
    };
    field(1, 'o', "/org/freedesktop/DBus");
    field(6, 's', "org.freedesktop.DBus");
    field(2, 's', "org.freedesktop.DBus");
    field(3, 's', "Hello");
    const auto length = static_cast<std::uint32_t>(m.size() - fieldsFrom);
    for (int i = 0; i < 4; ++i) m[lengthAt + i] = static_cast<char>(length >> (8 * i));
    align8();
    return m;
}

BusAnswer talk(int fd, Clock::time_point deadline) {
    std::string uid;
    for (const char c : std::to_string(::getuid())) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
        uid += hex;
    }
    if (!sendAll(fd, std::string(1, '\0') + "AUTH EXTERNAL " + uid + "\r\n"))
        return BusAnswer::Unreachable;
    std::string line;
    while (line.find("\r\n") == std::string::npos) {
        const Read r = readSome(fd, deadline, line);
        if (r == Read::TimedOut) return BusAnswer::Silent;
        if (r == Read::Closed) return BusAnswer::Unreachable;
    }
    // Refused in words: the bus is alive, and a client hears the same at once.
    if (line.rfind("OK ", 0) != 0) return BusAnswer::Answers;
    if (!sendAll(fd, "BEGIN\r\n" + helloMessage())) return BusAnswer::Unreachable;
    std::string reply;
    switch (readSome(fd, deadline, reply)) {
        case Read::Some:
            return BusAnswer::Answers;
        case Read::TimedOut:
            return BusAnswer::Silent;
        case Read::Closed:
            break;
    }
    return BusAnswer::Unreachable;
}

}  // namespace

BusAnswer probeBus(const std::string& address, int timeoutMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string_view entries = address;
    bool triedOne = false;
    while (!entries.empty()) {
        const std::size_t semicolon = entries.find(';');
        const std::string_view entry = entries.substr(0, semicolon);
        entries.remove_prefix(semicolon == std::string_view::npos ? entries.size() : semicolon + 1);
        if (entry.empty()) continue;
        if (entry.substr(0, 5) != "unix:") return BusAnswer::Unchecked;
        const auto socketAddress = unixAddress(entry);
        if (!socketAddress) return BusAnswer::Unchecked;
        triedOne = true;
        const Socket s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (s.get() < 0) return BusAnswer::Unchecked;
        if (::connect(s.get(), reinterpret_cast<const sockaddr*>(&socketAddress->first),
                      socketAddress->second) == 0)
            return talk(s.get(), deadline);
        // A full backlog: a client's blocking connect would wait there for the daemon.
        if (errno == EAGAIN) return BusAnswer::Silent;
    }
    return triedOne ? BusAnswer::Unreachable : BusAnswer::Unchecked;
}

}  // namespace platform
