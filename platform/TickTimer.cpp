#include "platform/TickTimer.h"

namespace platform {

QtTickTimer::QtTickTimer(int intervalMs) {
    // A coarse timer may fire up to 5 % early, which would show a second too soon.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (onTick_) onTick_();
    });
}

bool QtTickTimer::start() {
    timer_.start();
    return timer_.isActive();
}

void QtTickTimer::stop() { timer_.stop(); }

bool QtTickTimer::isActive() const { return timer_.isActive(); }

void QtTickTimer::setHandler(std::function<void()> onTick) { onTick_ = std::move(onTick); }

}  // namespace platform
