#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "support/RealProgram.h"
#include "support/RequireBus.h"

// The network view of the real program against clients that break the rules or pile on: each
// case leaves the strip counting and the server answering a plain client and a viewer. Every
// socket here talks to the loopback address the program listens on, and nothing else; every
// loop has an end of its own.

namespace {

const QByteArray kToken = "abcdefghijklmnopqrstuv";

// Where the program listens: a loopback address and a port found free for it.
struct Peer {
    int family = AF_INET;
    QByteArray address = "127.0.0.1";
    quint16 port = 0;
    QByteArray host() const {
        return (family == AF_INET6 ? "[" + address + "]" : address) + ":" +
               QByteArray::number(port);
    }
};

sockaddr_storage socketAddress(const Peer& peer, socklen_t& length) {
    sockaddr_storage s{};
    if (peer.family == AF_INET6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&s);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(peer.port);
        inet_pton(AF_INET6, peer.address.constData(), &a->sin6_addr);
        length = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&s);
        a->sin_family = AF_INET;
        a->sin_port = htons(peer.port);
        inet_pton(AF_INET, peer.address.constData(), &a->sin_addr);
        length = sizeof *a;
    }
    return s;
}

quint16 freePort(const Peer& peer) {
    Peer any = peer;
    any.port = 0;
    socklen_t length = 0;
    sockaddr_storage s = socketAddress(any, length);
    const int fd = ::socket(peer.family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    quint16 port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&s), length) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&s), &length) == 0)
        port = ntohs(peer.family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&s)->sin6_port
                                             : reinterpret_cast<sockaddr_in*>(&s)->sin_port);
    if (fd >= 0) ::close(fd);
    return port;
}

// A non-blocking connection begun; -1 when no socket could be made. receiveBuffer, when given,
// is set before the connection so that the window it offers is that small.
int beginConnect(const Peer& peer, int receiveBuffer = 0) {
    const int fd = ::socket(peer.family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    socklen_t length = 0;
    const sockaddr_storage s = socketAddress(peer, length);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&s), length) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// An open connection, or -1.
int connectTo(const Peer& peer, int receiveBuffer = 0) {
    const int fd = beginConnect(peer, receiveBuffer);
    if (fd < 0) return -1;
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    if (::poll(&p, 1, 10'000) != 1 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 ||
        error != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends all of bytes unless the peer closes first or limitMs pass with no room to write.
bool sendAll(int fd, const QByteArray& bytes, int limitMs = 30'000) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n =
            ::send(fd, bytes.constData() + sent, std::size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, limitMs) != 1 || (p.revents & (POLLERR | POLLHUP))) return false;
    }
    return true;
}

// What a connection brought until enough() said so or the peer closed it (closed), or limitMs
// passed.
struct Received {
    QByteArray bytes;
    bool closed = false;
};

// Reads what has come, without waiting; false once the peer has closed the connection.
bool readAvailable(int fd, QByteArray& into) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            into.append(buffer, n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
        return false;  // an end or a reset
    }
}

Received readUntil(int fd, const std::function<bool(const QByteArray&)>& enough, int limitMs) {
    Received r;
    const QDeadlineTimer deadline(limitMs);
    while (!enough(r.bytes)) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(std::max<qint64>(1, deadline.remainingTime()))) != 1) break;
        if (!readAvailable(fd, r.bytes)) {
            r.closed = true;
            break;
        }
    }
    return r;
}

// The bytes of one whole HTTP response at the start of bytes, or 0 while more are to come.
qsizetype responseLength(const QByteArray& bytes) {
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0) return 0;
    const QByteArray head = bytes.left(end).toLower();
    const qsizetype at = head.indexOf("\r\ncontent-length:");
    const qsizetype body =
        at < 0 ? 0 : head.mid(at + 17).split('\r').first().trimmed().toLongLong();
    return bytes.size() >= end + 4 + body ? end + 4 + body : 0;
}

int statusOf(const QByteArray& response) {
    if (!response.startsWith("HTTP/1.1 ")) return 0;
    return response.mid(9, 3).toInt();
}

struct Answer {
    int status = 0;  // 0 for none: the connection closed, or nothing came within the limit
    QByteArray body;
};

Answer request(const Peer& peer, const QByteArray& bytes, int limitMs = 30'000) {
    Answer a;
    const int fd = connectTo(peer);
    if (fd < 0) return a;
    if (sendAll(fd, bytes)) {
        const Received r = readUntil(
            fd, [](const QByteArray& b) { return responseLength(b) > 0; }, limitMs);
        if (const qsizetype n = responseLength(r.bytes)) {
            a.status = statusOf(r.bytes);
            a.body = r.bytes.mid(r.bytes.indexOf("\r\n\r\n") + 4, n);
        }
    }
    ::close(fd);
    return a;
}

QByteArray call(const Peer& peer, const QByteArray& method, const QByteArray& path,
                const QByteArray& body = {}) {
    return method + " " + path + " HTTP/1.1\r\nHost: " + peer.host() +
           "\r\nAuthorization: Bearer " + kToken +
           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

std::optional<QJsonObject> state(const Peer& peer) {
    const Answer a = request(peer, call(peer, "GET", "/api/v1/state"));
    if (a.status != 200) return std::nullopt;
    return QJsonDocument::fromJson(a.body).object();
}

// A client frame: masked unless told otherwise, as a client's must be.
QByteArray frame(int opcode, const QByteArray& payload, bool masked = true, bool fin = true) {
    QByteArray f;
    f.append(char((fin ? 0x80 : 0) | opcode));
    const char mask = masked ? char(0x80) : char(0);
    if (payload.size() < 126) {
        f.append(char(mask | payload.size()));
    } else if (payload.size() < 65536) {
        f.append(char(mask | 126));
        f.append(char(payload.size() >> 8));
        f.append(char(payload.size() & 0xff));
    } else {
        f.append(char(mask | 127));
        for (int i = 7; i >= 0; --i) f.append(char((quint64(payload.size()) >> (8 * i)) & 0xff));
    }
    const char key[4] = {0x12, 0x34, 0x56, 0x78};
    if (masked) f.append(key, 4);
    for (qsizetype i = 0; i < payload.size(); ++i)
        f.append(masked ? char(payload[i] ^ key[i % 4]) : payload[i]);
    return f;
}

// A viewer on the events, its handshake made by hand so that it can send what no browser would
// and read as slowly as it likes.
struct RawViewer {
    int fd = -1;
    QByteArray pending;  // read, not yet taken as frames
    bool closed = false;
    RawViewer() = default;
    RawViewer(const RawViewer&) = delete;
    RawViewer& operator=(const RawViewer&) = delete;
    ~RawViewer() {
        if (fd >= 0) ::close(fd);
    }

    bool open(const Peer& peer, int receiveBuffer = 0) {
        fd = connectTo(peer, receiveBuffer);
        if (fd < 0) return false;
        const QByteArray hello = "GET /api/v1/events?token=" + kToken +
                                 " HTTP/1.1\r\nHost: " + peer.host() +
                                 "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                 "Sec-WebSocket-Version: 13\r\n\r\n";
        if (!sendAll(fd, hello)) return false;
        const Received r = readUntil(
            fd, [](const QByteArray& b) { return b.contains("\r\n\r\n"); }, 30'000);
        const qsizetype end = r.bytes.indexOf("\r\n\r\n");
        if (end < 0 || statusOf(r.bytes) != 101) return false;
        pending = r.bytes.mid(end + 4);
        return true;
    }

    // The next text message within limitMs; nothing once the server has closed the connection.
    std::optional<QByteArray> nextText(int limitMs = 30'000) {
        const QDeadlineTimer deadline(limitMs);
        for (;;) {
            if (const auto f = takeFrame()) {
                if (f->first == 1) return f->second;
                if (f->first == 8) {
                    closed = true;
                    return std::nullopt;
                }
                continue;
            }
            if (closed || deadline.hasExpired()) return std::nullopt;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, int(std::max<qint64>(1, deadline.remainingTime()))) == 1 &&
                !readAvailable(fd, pending))
                closed = true;
        }
    }

    // The first text message sent at or after sinceMs (the epoch milliseconds of its sentAt).
    std::optional<QJsonObject> stateSentSince(qint64 sinceMs, int limitMs = 30'000) {
        const QDeadlineTimer deadline(limitMs);
        while (!deadline.hasExpired()) {
            const auto text = nextText(int(std::max<qint64>(1, deadline.remainingTime())));
            if (!text) return std::nullopt;
            const QJsonObject o = QJsonDocument::fromJson(*text).object();
            if (o.value(QStringLiteral("sentAt")).toInteger() >= sinceMs) return o;
        }
        return std::nullopt;
    }

    // Whether the server ends the connection within limitMs, whatever it sends before.
    bool closedByServer(int limitMs = 30'000) {
        const QDeadlineTimer deadline(limitMs);
        while (!closed && !deadline.hasExpired()) {
            pending.clear();
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, int(std::max<qint64>(1, deadline.remainingTime()))) == 1 &&
                !readAvailable(fd, pending))
                closed = true;
        }
        return closed;
    }

private:
    std::optional<std::pair<int, QByteArray>> takeFrame() {
        if (pending.size() < 2) return std::nullopt;
        const auto byte = [this](qsizetype i) { return quint8(pending[i]); };
        quint64 length = byte(1) & 0x7f;
        qsizetype at = 2;
        if (length == 126) {
            if (pending.size() < 4) return std::nullopt;
            length = quint64(byte(2)) << 8 | byte(3);
            at = 4;
        } else if (length == 127) {
            if (pending.size() < 10) return std::nullopt;
            length = 0;
            for (int i = 0; i < 8; ++i) length = length << 8 | byte(2 + i);
            at = 10;
        }
        if (quint64(pending.size() - at) < length) return std::nullopt;
        const int opcode = byte(0) & 0x0f;
        const QByteArray payload = pending.mid(at, qsizetype(length));
        pending.remove(0, at + qsizetype(length));
        return std::pair{opcode, payload};
    }
};

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

qint64 residentKb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

class NetworkAbuse : public ::testing::TestWithParam<const char*> {
protected:
    // The program counting with its network view on the loopback address of the test's
    // parameter; false (with the failure told) when it does not come up.
    bool startCounting() {
        peer_.address = GetParam();
        peer_.family = peer_.address.contains(':') ? AF_INET6 : AF_INET;
        peer_.port = freePort(peer_);
        if (peer_.port == 0) {
            ADD_FAILURE() << "no free port on " << peer_.address.constData();
            return false;
        }
        program_.writeSettings("[Network]\r\nEnabled=1\r\nAddress=" + peer_.address +
                               "\r\nPort=" + QByteArray::number(peer_.port) +
                               "\r\nToken=" + kToken + "\r\nOpenViewing=0\r\n");
        if (!program_.start()) return false;
        if (!RealProgram::waitFor([&] { return state(peer_).has_value(); }, 60'000)) {
            ADD_FAILURE() << "the network view never answered on " << peer_.host().constData();
            return false;
        }
        const Answer started = request(peer_, call(peer_, "POST", "/api/v1/start"));
        EXPECT_EQ(started.status, 200) << started.body.constData();
        // The state answered is the latest snapshot, which follows the start a moment later.
        const bool running = RealProgram::waitFor(
            [&] {
                const auto s = state(peer_);
                return s && s->value(QStringLiteral("running")).toBool();
            },
            30'000);
        EXPECT_TRUE(running) << "the state never showed the count running";
        return started.status == 200 && running;
    }

    // The viewer kept open through a case, to show that others' abuse does not stop its states.
    void openWatcher() { ASSERT_TRUE(watcher_.open(peer_)) << "the watching viewer was refused"; }

    // After a case: the program still runs, still counts, and answers a plain request, a new
    // viewer and the viewer that watched throughout.
    void expectStillServing(const char* after) {
        SCOPED_TRACE(after);
        ASSERT_TRUE(program_.running()) << "the program has ended";
        const qint64 since = nowMs();
        const auto before = RealProgram::waitFor([&] { return state(peer_); }, 60'000);
        ASSERT_TRUE(before) << "no answer to GET /api/v1/state any more";
        EXPECT_TRUE(before->value(QStringLiteral("running")).toBool());
        const qint64 elapsed = before->value(QStringLiteral("elapsedMs")).toInteger();
        EXPECT_TRUE(RealProgram::waitFor(
            [&] {
                const auto s = state(peer_);
                return s && s->value(QStringLiteral("elapsedMs")).toInteger() > elapsed;
            },
            30'000))
            << "the count stopped at " << elapsed << " ms";
        RawViewer fresh;
        ASSERT_TRUE(fresh.open(peer_)) << "a new viewer was refused";
        EXPECT_TRUE(fresh.nextText().has_value()) << "a new viewer got no state";
        if (watcher_.fd >= 0) {
            EXPECT_TRUE(watcher_.stateSentSince(since).has_value())
                << "the viewer that watched throughout got no state sent after the case";
        }
    }

    RealProgram program_;
    Peer peer_;
    RawViewer watcher_;
};

// Request lines and heads that break HTTP/1.1's grammar or the server's rules. Each is answered
// with a 4xx or has its connection closed with no answer; none gets a 2xx, none is left hanging.
TEST_P(NetworkAbuse, MalformedRequestsAreRefusedOrClosed) {
    REQUIRE_BUS();
    ASSERT_TRUE(startCounting());
    openWatcher();
    const QByteArray host = "Host: " + peer_.host() + "\r\n";
    const QByteArray auth = "Authorization: Bearer " + kToken + "\r\n";
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"garbage", QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15)},
        {"only an empty line", "\r\n\r\n"},
        {"NUL in the request line",
         QByteArray("GET /api/v1/\0state HTTP/1.1\r\n", 30) + host + "\r\n"},
        {"NUL in a header",
         QByteArray("GET /api/v1/state HTTP/1.1\r\nX: a\0b\r\n", 37) + host + "\r\n"},
        {"bare LF line ends", "GET /api/v1/state HTTP/1.1\n" + host.chopped(2) + "\n\n"},
        {"bare LF inside a head", "GET /api/v1/state HTTP/1.1\r\n" + host + "X: a\nY: b\r\n\r\n"},
        {"missing version", "GET /api/v1/state\r\n" + host + "\r\n"},
        {"HTTP/0.9", "GET /api/v1/state HTTP/0.9\r\n" + host + "\r\n"},
        {"HTTP/2.0 as text", "GET /api/v1/state HTTP/2.0\r\n" + host + "\r\n"},
        {"lower-case version", "GET /api/v1/state http/1.1\r\n" + host + "\r\n"},
        {"two spaces", "GET  /api/v1/state HTTP/1.1\r\n" + host + "\r\n"},
        {"absurd method", "FROBNICATE /api/v1/state HTTP/1.1\r\n" + host + auth + "\r\n"},
        {"method of symbols", "G@T /api/v1/state HTTP/1.1\r\n" + host + "\r\n"},
        {"lower-case method", "get /api/v1/state HTTP/1.1\r\n" + host + "\r\n"},
        {"long method", QByteArray(4000, 'A') + " / HTTP/1.1\r\n" + host + "\r\n"},
        {"huge URL", "GET /" + QByteArray(8000, 'a') + " HTTP/1.1\r\n" + host + "\r\n"},
        {"URL just under the limit",
         "GET /" + QByteArray(7000, 'a') + " HTTP/1.1\r\n" + host + "\r\n"},
        {"invalid percent-escapes", "GET /web/%zz%2 HTTP/1.1\r\n" + host + "\r\n"},
        {"encoded dots", "GET /web/%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\n" + host + "\r\n"},
        {"bad escape in the token",
         "GET /api/v1/state?token=%G1%" + kToken + " HTTP/1.1\r\n" + host + "\r\n"},
        {"absolute URL",
         "GET http://" + peer_.host() + "/api/v1/state HTTP/1.1\r\n" + host + "\r\n"},
        {"asterisk target", "OPTIONS * HTTP/1.1\r\n" + host + "\r\n"},
        {"no Host", "GET /api/v1/state HTTP/1.1\r\n" + auth + "\r\n"},
        {"foreign Host",
         "GET /api/v1/state HTTP/1.1\r\nHost: attacker.example\r\n" + auth + "\r\n"},
        {"duplicate Content-Length", "POST /api/v1/start HTTP/1.1\r\n" + host + auth +
                                         "Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}"},
        {"conflicting Content-Length", "POST /api/v1/start HTTP/1.1\r\n" + host + auth +
                                           "Content-Length: 0\r\nContent-Length: 40\r\n\r\n"},
        {"negative Content-Length",
         "POST /api/v1/start HTTP/1.1\r\n" + host + auth + "Content-Length: -1\r\n\r\n"},
        {"huge Content-Length", "POST /api/v1/start HTTP/1.1\r\n" + host + auth +
                                    "Content-Length: 99999999999999999999999\r\n\r\n"},
        {"Content-Length with a sign",
         "POST /api/v1/start HTTP/1.1\r\n" + host + auth + "Content-Length: +0\r\n\r\n"},
        {"chunked body", "POST /api/v1/start HTTP/1.1\r\n" + host + auth +
                             "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n"},
        {"chunked beside a length", "POST /api/v1/start HTTP/1.1\r\n" + host + auth +
                                        "Content-Length: 0\r\nTransfer-Encoding: chunked\r\n\r\n"},
        {"header without colon", "GET /api/v1/state HTTP/1.1\r\n" + host + "NoColonHere\r\n\r\n"},
        {"header name with a space",
         "GET /api/v1/state HTTP/1.1\r\n" + host + "Bad Name: x\r\n\r\n"},
        {"empty header name", "GET /api/v1/state HTTP/1.1\r\n" + host + ": x\r\n\r\n"},
        {"obs-fold", "GET /api/v1/state HTTP/1.1\r\n" + host + "X-Long: a\r\n folded\r\n\r\n"},
        {"obs-fold of the token", "GET /api/v1/state HTTP/1.1\r\n" + host +
                                      "Authorization: Bearer\r\n\t" + kToken + "\r\n\r\n"},
        {"non-ASCII in the target", "GET /api/v1/st\xc3\xa4te HTTP/1.1\r\n" + host + "\r\n"},
        {"non-ASCII header name",
         "GET /api/v1/state HTTP/1.1\r\n" + host + "\xe5\x90\x8d: x\r\n\r\n"},
        {"DEL in a header", "GET /api/v1/state HTTP/1.1\r\n" + host + "X: a\x7f\r\n\r\n"},
        {"wrong token", "GET /api/v1/state HTTP/1.1\r\n" + host + "Authorization: Bearer " +
                            QByteArray(22, 'x') + "\r\n\r\n"},
        {"control without token",
         "POST /api/v1/reset HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n"},
        {"control by GET", "GET /api/v1/reset HTTP/1.1\r\n" + host + auth + "\r\n"},
        {"bad JSON",
         "POST /api/v1/message HTTP/1.1\r\n" + host + auth + "Content-Length: 5\r\n\r\n{\"te"},
        {"upgrade elsewhere", "GET /api/v1/state HTTP/1.1\r\n" + host + auth +
                                  "Upgrade: websocket\r\nConnection: Upgrade\r\n\r\n"},
        {"upgrade without key", "GET /api/v1/events HTTP/1.1\r\n" + host + auth +
                                    "Upgrade: websocket\r\nConnection: Upgrade\r\n\r\n"},
    };
    // All at once, each on a connection of its own: a case that holds the server up shows as the
    // others going unanswered too.
    std::vector<int> fds;
    for (const auto& c : cases) {
        const int fd = connectTo(peer_);
        EXPECT_GE(fd, 0) << c.name << ": not connected";
        if (fd >= 0) sendAll(fd, c.bytes);
        fds.push_back(fd);
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if (fds[i] < 0) continue;
        SCOPED_TRACE(cases[i].name);
        // Past the request deadline by far: an unfinished head is dropped by then.
        const Received r = readUntil(
            fds[i], [](const QByteArray& b) { return responseLength(b) > 0; }, 60'000);
        ::close(fds[i]);
        if (r.bytes.isEmpty()) {
            EXPECT_TRUE(r.closed) << "neither answered nor closed";
            continue;
        }
        const int status = statusOf(r.bytes);
        EXPECT_TRUE(status >= 400 && status < 500)
            << "answered " << r.bytes.left(r.bytes.indexOf("\r\n")).toStdString();
    }
    expectStillServing("the malformed requests");
}

// A head over 8 KiB and a body over 16 KiB are refused as soon as the limit is passed: the answer
// comes while the client has more to send, which the server does not wait for.
TEST_P(NetworkAbuse, OversizedHeadsAndBodiesAreRefusedWithoutBeingHeld) {
    REQUIRE_BUS();
    ASSERT_TRUE(startCounting());
    const QByteArray host = "Host: " + peer_.host() + "\r\n";
    const QByteArray auth = "Authorization: Bearer " + kToken + "\r\n";
    const struct {
        const char* name;
        QByteArray start;  // sent first
        int status;
    } cases[] = {
        {"a header of 9 KiB",
         "GET /api/v1/state HTTP/1.1\r\n" + host + "X-Pad: " + QByteArray(9 * 1024, 'p'), 431},
        {"many small headers",
         "GET /api/v1/state HTTP/1.1\r\n" + host + QByteArray("X-A: b\r\n").repeated(1300), 431},
        {"a URL of 9 KiB", "GET /" + QByteArray(9 * 1024, 'u'), 431},
        {"a declared body of 17 KiB",
         "POST /api/v1/message HTTP/1.1\r\n" + host + auth +
             "Content-Length: " + QByteArray::number(17 * 1024) + "\r\n\r\n{\"text\":\"",
         413},
        {"a declared body of 1 GiB",
         "POST /api/v1/message HTTP/1.1\r\n" + host + auth + "Content-Length: 1073741824\r\n\r\n",
         413},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = connectTo(peer_);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(sendAll(fd, c.start));
        // More follows, megabytes of it, which the server must not take in; a refusal shows as
        // the answer arriving or the connection closing while the rest is still unsent.
        QByteArray got;
        bool closed = false;
        qint64 more = 0;
        const QByteArray chunk(16 * 1024, 'x');
        while (more < 64 * 1024 * 1024 && responseLength(got) == 0 && !closed) {
            pollfd p{fd, POLLIN | POLLOUT, 0};
            if (::poll(&p, 1, 30'000) != 1) break;
            if ((p.revents & POLLIN) && !readAvailable(fd, got)) closed = true;
            if (!closed && (p.revents & POLLOUT)) {
                const ssize_t n =
                    ::send(fd, chunk.constData(), std::size_t(chunk.size()), MSG_NOSIGNAL);
                if (n > 0)
                    more += n;
                else if (errno != EAGAIN)
                    closed = true;
            }
        }
        if (!closed) {
            const Received r = readUntil(
                fd, [](const QByteArray& b) { return responseLength(b) > 0; }, 30'000);
            got += r.bytes;
        }
        ::close(fd);
        EXPECT_LT(more, 64 * 1024 * 1024) << "the server went on taking the request";
        if (!got.isEmpty()) {
            EXPECT_EQ(statusOf(got), c.status) << got.left(got.indexOf("\r\n")).toStdString();
        }
    }
    expectStillServing("the oversized requests");
}

// Clients that send their heads a byte at a time are dropped once the request deadline has
// passed, and the server answers others all the while.
TEST_P(NetworkAbuse, SlowHeadsAreDroppedWhileOthersAreServed) {
    REQUIRE_BUS();
    ASSERT_TRUE(startCounting());
    openWatcher();
    const QByteArray head = "GET /api/v1/state HTTP/1.1\r\nHost: " + peer_.host() +
                            "\r\nAuthorization: Bearer " + kToken +
                            "\r\nX-Pad: " + QByteArray(400, 'p') + "\r\n\r\n";
    constexpr int kSlow = 20;
    std::vector<int> slow;
    for (int i = 0; i < kSlow; ++i) slow.push_back(connectTo(peer_));
    std::vector<qsizetype> sent(kSlow, 0);
    std::vector<bool> dropped(kSlow, false);
    const QDateTime began = QDateTime::currentDateTimeUtc();
    int servedMeanwhile = 0;
    // A byte every 200 ms: the whole head would take a minute and a half, far past the deadline.
    for (int round = 0; round < int(head.size()); ++round) {
        for (int i = 0; i < kSlow; ++i) {
            if (slow[i] < 0 || dropped[i]) continue;
            QByteArray ignored;
            if (::send(slow[i], head.constData() + sent[i], 1, MSG_NOSIGNAL) == 1)
                ++sent[i];
            else
                dropped[i] = true;
            if (!readAvailable(slow[i], ignored)) dropped[i] = true;
        }
        if (std::all_of(dropped.begin(), dropped.end(), [](bool d) { return d; })) break;
        if (round % 5 == 0 && state(peer_)) ++servedMeanwhile;
        ::usleep(200'000);
    }
    const qint64 lasted = began.msecsTo(QDateTime::currentDateTimeUtc());
    for (int i = 0; i < kSlow; ++i) {
        EXPECT_GE(slow[i], 0);
        EXPECT_TRUE(dropped[i]) << "slow client " << i << " kept after " << sent[i] << " bytes";
        EXPECT_LT(sent[i], head.size()) << "slow client " << i << " finished its head";
        if (slow[i] >= 0) ::close(slow[i]);
    }
    // Dropped by the deadline, not at once: the server first waited for each of them.
    EXPECT_GE(lasted, 9'000);
    EXPECT_GE(servedMeanwhile, 5) << "others were not answered while the slow heads came";
    expectStillServing("the slow heads");
}

// A thousand connections at once from one address: no more than the per-address limit are
// taken, the rest closed; once they have gone, a new client is answered.
TEST_P(NetworkAbuse, AThousandConnectionsAtOnceAreCappedAndTheServerRecovers) {
    REQUIRE_BUS();
    ASSERT_TRUE(startCounting());
    openWatcher();
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 4096));
    setrlimit(RLIMIT_NOFILE, &files);
    ASSERT_GE(files.rlim_cur, rlim_t(1100)) << "too few descriptors for the test";

    constexpr int kConnections = 1000;
    std::vector<pollfd> fds;
    for (int i = 0; i < kConnections; ++i) {
        const int fd = beginConnect(peer_);
        ASSERT_GE(fd, 0) << "socket " << i;
        fds.push_back({fd, POLLOUT, 0});
    }
    // Each asks for the state as soon as it is connected. One the server took is answered and
    // then kept (until the deadline after the answer); the others are closed. The limit is on
    // connections at one time: a slow server may take later ones as the deadline frees places,
    // so what is counted is how many answered ones were open at once. A place is freed only
    // after its connection is closed, so each round takes the closes it sees before the answers.
    const QByteArray ask = call(peer_, "GET", "/api/v1/state");
    enum class Step { Connecting, Asked, Answered, Done };
    std::vector<Step> step(kConnections, Step::Connecting);
    std::vector<QByteArray> got(kConnections);
    int held = 0;
    int mostHeld = 0;
    int answered = 0;
    const QDeadlineTimer deadline(180'000);
    while (!deadline.hasExpired() &&
           std::any_of(step.begin(), step.end(), [](Step s) { return s != Step::Done; })) {
        ::poll(fds.data(), fds.size(), 100);
        std::vector<int> answers;
        for (int i = 0; i < kConnections; ++i) {
            pollfd& p = fds[std::size_t(i)];
            Step& st = step[std::size_t(i)];
            if (st == Step::Done || p.revents == 0) continue;
            if (st == Step::Connecting) {
                int error = 0;
                socklen_t size = sizeof error;
                getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &size);
                const bool sent =
                    error == 0 && ::send(p.fd, ask.constData(), std::size_t(ask.size()),
                                         MSG_NOSIGNAL) == ask.size();
                st = sent ? Step::Asked : Step::Done;
                p.events = sent ? POLLIN : 0;
                continue;
            }
            const bool open = readAvailable(p.fd, got[std::size_t(i)]);
            if (st == Step::Asked && responseLength(got[std::size_t(i)]) > 0) {
                answers.push_back(i);
                st = Step::Answered;
                ++answered;
                EXPECT_EQ(statusOf(got[std::size_t(i)]), 200) << "connection " << i;
                if (!open) --held;  // answered and closed: counted in and out below
            } else if (!open && st == Step::Answered) {
                --held;
            }
            if (!open) {
                st = Step::Done;
                p.events = 0;
            }
        }
        held += int(answers.size());
        mostHeld = std::max(mostHeld, held);
    }
    for (int i = 0; i < kConnections; ++i) {
        EXPECT_EQ(step[std::size_t(i)], Step::Done)
            << "connection " << i << " neither answered nor closed";
    }
    // The watching viewer holds one of the address's places.
    EXPECT_LE(mostHeld, 256 - 1) << "more connections held at once than the per-address limit";
    EXPECT_GE(answered, 1) << "none of them was answered";
    EXPECT_LT(answered, kConnections) << "none was refused";
    for (const pollfd& p : fds) ::close(p.fd);
    expectStillServing("a thousand connections");
}

// Frames no client may send, and floods of any frames: the server closes that client, and only
// it.
TEST_P(NetworkAbuse, BadWebSocketFramesCloseOnlyThatClient) {
    REQUIRE_BUS();
    ASSERT_TRUE(startCounting());
    openWatcher();
    QByteArray oversized;
    oversized.append(char(0x82));
    oversized.append(char(0x80 | 127));
    for (const int b : {0, 0, 0x01, 0, 0, 0, 0, 0}) oversized.append(char(b));  // 2^40 bytes
    oversized.append("\x01\x02\x03\x04", 4);
    oversized.append(QByteArray(4096, 'o'));
    const struct {
        const char* name;
        QByteArray bytes;  // sent once
        QByteArray flood;  // then sent again and again
    } cases[] = {
        {"a reserved opcode", frame(0x3, "x"), {}},
        {"a reserved control opcode", frame(0xb, "x"), {}},
        {"reserved bits set", QByteArray(1, char(0xf1)) + frame(0x1, "x").mid(1), {}},
        {"a fragmented ping", frame(0x9, "p", true, false), {}},
        {"a control frame over 125 bytes",
         [] {
             QByteArray f = frame(0x9, QByteArray(200, 'p'));
             return f;
         }(),
         {}},
        {"a continuation with nothing to continue", frame(0x0, "x"), {}},
        {"an oversized length", oversized, {}},
        {"a message past the size limit", frame(0x2, QByteArray(1000, 'b'), true, false),
         frame(0x0, QByteArray(1000, 'b'), true, false)},
        {"a binary flood", {}, frame(0x2, QByteArray(1000, 'b'))},
        {"a text flood", {}, frame(0x1, QByteArray(1000, 't'))},
        {"a ping flood", {}, frame(0x9, QByteArray(125, 'p'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawViewer bad;
        ASSERT_TRUE(bad.open(peer_, 4096));
        if (!c.bytes.isEmpty()) sendAll(bad.fd, c.bytes, 10'000);
        bool refused = false;
        if (!c.flood.isEmpty()) {
            // Up to 64 MiB, never reading, until the server stops taking it or closes.
            const QByteArray many = c.flood.repeated(64);
            for (qint64 sent = 0; sent < 64 * 1024 * 1024 && !refused; sent += many.size())
                refused = !sendAll(bad.fd, many, 10'000);
        }
        EXPECT_TRUE(refused || bad.closedByServer()) << "the bad client kept its connection";
        const qint64 since = nowMs();
        EXPECT_TRUE(watcher_.stateSentSince(since).has_value())
            << "the other viewer lost its states";
    }
    // Qt WebSockets takes a client's unmasked frame; what it says is dropped, as every viewer's
    // message is, and the count goes on.
    RawViewer unmasked;
    ASSERT_TRUE(unmasked.open(peer_));
    ASSERT_TRUE(sendAll(unmasked.fd, frame(0x1, "{\"start-stop\":true}", false)));
    expectStillServing("the bad frames");
}

// A viewer that never reads is dropped once its backlog passes the bound, not buffered for
// without end: the program's memory stays within a bound while many such viewers are sent
// large states, and the viewers find their connections closed.
TEST_P(NetworkAbuse, ViewersThatNeverReadAreDropped) {
    REQUIRE_BUS();
    ASSERT_TRUE(startCounting());
    openWatcher();
    constexpr int kDeaf = 32;
    std::vector<std::unique_ptr<RawViewer>> deaf;
    for (int i = 0; i < kDeaf; ++i) {
        deaf.push_back(std::make_unique<RawViewer>());
        ASSERT_TRUE(deaf.back()->open(peer_, 4096)) << "deaf viewer " << i;
    }
    const qint64 before = residentKb(program_.pid());
    ASSERT_GT(before, 0);
    // Each change of the message sends every viewer a state of about 2 kB: the longest message,
    // in characters of three bytes each.
    qint64 watched = 0;
    qint64 peak = before;
    for (int i = 0; i < 6000 && watched < 3 * 1024 * 1024; ++i) {
        const QString text = QString::number(i) + QString(490, QChar(0x3042 + i % 80));
        const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("text"), text}})
                                    .toJson(QJsonDocument::Compact);
        request(peer_, call(peer_, "POST", "/api/v1/message", body));
        // The watcher reads everything, and counts what every viewer was sent.
        while (const auto t = watcher_.nextText(1)) watched += t->size();
        ASSERT_FALSE(watcher_.closed) << "the reading viewer was dropped";
        peak = std::max(peak, residentKb(program_.pid()));
        // Paced by the control limit; the 429s cost the server little.
        ::usleep(20'000);
    }
    EXPECT_GE(watched, 3 * 1024 * 1024) << "too few states sent to fill the deaf viewers";
    for (int i = 0; i < kDeaf; ++i)
        EXPECT_TRUE(deaf[std::size_t(i)]->closedByServer()) << "deaf viewer " << i << " kept";
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer keeps freed memory resident (its quarantine is 256 MiB), so that
    // VmRSS tells nothing of what is still held; the viewers' closing above is the check there.
    (void)peak;
#else
    // Unbounded, the deaf viewers' backlogs would be kDeaf times what the watcher read: over
    // 96 MiB. Each is cut at its bound of 1 MiB.
    EXPECT_LT(peak - before, 48 * 1024)
        << "VmRSS grew from " << before << " kB to " << peak << " kB";
#endif
    expectStillServing("the deaf viewers");
}

INSTANTIATE_TEST_SUITE_P(Loopback, NetworkAbuse, ::testing::Values("127.0.0.1", "::1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "::1" ? "IPv6" : "IPv4";
                         });

}  // namespace
