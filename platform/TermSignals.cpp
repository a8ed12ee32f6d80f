#include "platform/TermSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <stdexcept>

namespace platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
int pipeFds[2] = {-1, -1};

extern "C" void onTermSignal(int signal) {
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    // A full pipe already holds a signal to act on.
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}

}  // namespace

TTermSignals::TTermSignals() {
    if (pipeFds[0] >= 0) throw std::logic_error("TTermSignals: one object at a time");
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipeFds[0] = pipeFds[1] = -1;
        return;
    }
    struct sigaction action {};
    action.sa_handler = onTermSignal;
    sigemptyset(&action.sa_mask);
    // Once handled, the signal has its default effect again: a program stuck in its save can
    // still be ended by sending the signal a second time.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int s : kSignals) {
        // An ignored signal stays ignored, as nohup and a shell's background jobs want it.
        struct sigaction old {};
        if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(s, &action, nullptr);
        handled_.push_back(s);
    }
}

TTermSignals::~TTermSignals() {
    notifier_.reset();
    if (pipeFds[0] < 0) return;
    for (int s : handled_) ::signal(s, SIG_DFL);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

void TTermSignals::watch(QObject* context, std::function<void()> onSignal) {
    if (pipeFds[0] < 0) return;
    onSignal_ = std::move(onSignal);
    notifier_ = std::make_unique<QSocketNotifier>(pipeFds[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, context, [this] {
        char bytes[16];
        while (::read(pipeFds[0], bytes, sizeof bytes) > 0) {
        }
        notifier_->setEnabled(false);
        if (onSignal_) onSignal_();
    });
}

}  // namespace platform
