#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstring>
#include <thread>
#include <vector>

namespace support {

// A Unix socket that takes every connection and never writes a byte, as a wedged bus daemon
// does. Its connections stay open until it goes.
class DeafSocket {
public:
    explicit DeafSocket(const QString& path) : path_(path) {
        const QByteArray name = QFile::encodeName(path);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (static_cast<size_t>(name.size()) >= sizeof address.sun_path) return;
        std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0 || ::pipe2(stop_, O_CLOEXEC) != 0 ||
            ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0)
            return;
        thread_ = std::thread([this] {
            std::vector<int> taken;
            for (;;) {
                pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
                if (::poll(fds, 2, -1) < 0) continue;
                if (fds[1].revents) break;
                const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) taken.push_back(fd);
            }
            for (int fd : taken) ::close(fd);
        });
    }
    ~DeafSocket() {
        if (thread_.joinable()) {
            [[maybe_unused]] const ssize_t n = ::write(stop_[1], "x", 1);
            thread_.join();
        }
        for (int fd : {listener_, stop_[0], stop_[1]})
            if (fd >= 0) ::close(fd);
        QFile::remove(path_);
    }
    DeafSocket(const DeafSocket&) = delete;
    DeafSocket& operator=(const DeafSocket&) = delete;

    bool listening() const { return thread_.joinable(); }
    QString address() const { return QStringLiteral("unix:path=") + path_; }

private:
    QString path_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    std::thread thread_;
};

}  // namespace support
