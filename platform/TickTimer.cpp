#include "platform/TickTimer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

TickTimer::TickTimer(int intervalMs)
    : intervalMs_(intervalMs), fd_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {
    if (fd_ < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    notifier_->setEnabled(false);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { expired(); });
}

TickTimer::~TickTimer() {
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
}

bool TickTimer::start() {
    if (fd_ < 0) return false;
    const timespec period{intervalMs_ / 1000, (intervalMs_ % 1000) * 1'000'000L};
    // Relative to now: a fresh period, also when already running. Setting the timer clears the
    // expiries not yet read.
    const itimerspec timing{period, period};
    active_ = timerfd_settime(fd_, 0, &timing, nullptr) == 0;
    notifier_->setEnabled(active_);
    return active_;
}

void TickTimer::stop() {
    if (fd_ < 0) return;
    const itimerspec off{};
    timerfd_settime(fd_, 0, &off, nullptr);
    notifier_->setEnabled(false);
    active_ = false;
}

bool TickTimer::isActive() const { return active_; }

void TickTimer::setHandler(std::function<void()> onTick) { onTick_ = std::move(onTick); }

void TickTimer::expired() {
    // However many periods went by unseen, the handler reads the clock: one tick says it all.
    std::uint64_t periods = 0;
    if (::read(fd_, &periods, sizeof periods) != sizeof periods || !active_) return;
    if (onTick_) onTick_();
}

}  // namespace platform
