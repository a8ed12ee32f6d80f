#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace platform {

// The stopwatch's 500 ms heartbeat. Whether it is active is whether the stopwatch runs.
class ITickTimer {
public:
    virtual ~ITickTimer() = default;
    // Starts a fresh period (also when already active); false when no timer could be had.
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual void setHandler(std::function<void()> onTick) = 0;
};

// Ticks from a timer descriptor that the event loop watches. Qt's own timers wake the loop in
// whole milliseconds, rounded up, so each tick came about a millisecond late; the descriptor is
// readable at the due time, and the kernel keeps the period without drift.
class TickTimer : public QObject, public ITickTimer {
public:
    explicit TickTimer(int intervalMs = 500);
    ~TickTimer() override;
    bool start() override;
    void stop() override;
    bool isActive() const override;
    void setHandler(std::function<void()> onTick) override;

private:
    void expired();

    int intervalMs_;
    int fd_ = -1;
    bool active_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> onTick_;
};

}  // namespace platform
