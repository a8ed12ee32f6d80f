#include "platform/SoundPlayer.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace platform {

namespace {

bool isFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// A non-blocking connect to a local socket answers at once: accepted, refused or missing.
bool socketAnswers(const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof(address.sun_path)) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool answers =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 ||
        errno == EAGAIN;  // a full backlog: the server is there, only busy
    ::close(fd);
    return answers;
}

bool soundServerAnswers() {
    const auto sockets = pulseServerSockets(pulseEnvironmentFromProcess());
    if (!sockets) return true;
    return std::any_of(sockets->begin(), sockets->end(), socketAnswers);
}

}  // namespace

SoundPlayer::SoundPlayer(const std::string& exePath) : folders_(foldersFromEnvironment(exePath)) {}

SoundPlayer::~SoundPlayer() = default;

void SoundPlayer::play(const std::string& soundFile) {
    const std::string file = resolveSoundFile(soundFile, folders_, isFile);
    if (!file.empty() && isRiffWave(file)) {
        start(file, false);
    } else {
        start(defaultSound(), true);
    }
}

std::string SoundPlayer::defaultSound() const {
    const std::string file = resolveSoundFile("default.wav", folders_, isFile);
    return !file.empty() && isRiffWave(file) ? file : std::string();
}

void SoundPlayer::start(const std::string& file, bool isFallback) {
    ++generation_;
    if (file.empty() || !audioOutputReady()) {
        beep();
        return;
    }
    playingFallback_ = isFallback;
    effect_->play(file);
    if (onPlay) onPlay(file);
}

void SoundPlayer::beep() {
    if (effect_ && effect_->isPlaying()) effect_->stop();
    QApplication::beep();
    if (onPlay) onPlay("beep");
}

bool SoundPlayer::audioOutputReady() {
    // Qt looks for the sound server once, when first asked, and never again after it found
    // none; an effect made then stays silent and aborts the process at exit. So Qt is asked only
    // once our own probe finds a server, and the probe runs on every play so that a server that
    // has gone away gives a beep rather than silence.
    if (!soundServerAnswers()) return false;
    if (!effect_) {
        effect_ = makeSoundEffect();
        if (!effect_) return false;
        effect_->onError = [this] { effectFailed(); };
    }
    return true;
}

void SoundPlayer::effectFailed() {
    // Left to the event loop: the effect is not to be given a new source inside its own signal.
    const unsigned failed = generation_;
    const bool wasFallback = playingFallback_;
    QTimer::singleShot(0, &context_, [this, failed, wasFallback] {
        if (failed != generation_) return;  // a newer play has taken over
        if (wasFallback) {
            beep();
        } else {
            start(defaultSound(), true);
        }
    });
}

}  // namespace platform
