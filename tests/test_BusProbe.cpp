#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstring>
#include <thread>

#include "platform/BusProbe.h"
#include "support/DeafSocket.h"
#include "support/PrivateDisplay.h"

namespace {

using platform::BusAnswer;
using platform::probeBus;

// Long enough for a loaded machine's dbus-daemon, and the whole wait of a deaf one.
constexpr int kTimeoutMs = 3000;

// A socket that takes one connection and closes it at once.
class HangingUpSocket {
public:
    explicit HangingUpSocket(const QString& path) {
        const QByteArray name = QFile::encodeName(path);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ::listen(fd_, 4);
        thread_ = std::thread([this] {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c >= 0) ::close(c);
        });
    }
    ~HangingUpSocket() {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }

private:
    int fd_ = -1;
    std::thread thread_;
};

TEST(BusProbe, ARealBusAnswersAndADeafSocketIsSilentWithinTheLimit) {
    support::PrivateBus bus;
    ASSERT_TRUE(bus.start()) << "needs dbus-daemon";
    QTemporaryDir dir;
    support::DeafSocket deaf(dir.filePath(QStringLiteral("deaf")));
    ASSERT_TRUE(deaf.listening());
    const std::string missing = "unix:path=" + dir.filePath(QStringLiteral("none")).toStdString();
    const std::string real = bus.address().toStdString();

    const struct {
        const char* name;
        std::string address;
        BusAnswer answer;
    } cases[] = {
        {"a dbus-daemon", real, BusAnswer::Answers},
        {"a dbus-daemon after an entry where nothing listens", missing + ";" + real,
         BusAnswer::Answers},
        {"a socket that never writes", deaf.address().toStdString(), BusAnswer::Silent},
        {"nothing at the path", missing, BusAnswer::Unreachable},
        {"a kind the probe does not speak", "tcp:host=127.0.0.1,port=1", BusAnswer::Unchecked},
        {"no address", "", BusAnswer::Unchecked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(probeBus(c.address, kTimeoutMs), c.answer);
    }
}

TEST(BusProbe, ASocketThatHangsUpIsNoBusToWaitFor) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("closing"));
    HangingUpSocket socket(path);
    EXPECT_EQ(probeBus("unix:path=" + path.toStdString(), kTimeoutMs), BusAnswer::Unreachable);
}

}  // namespace
