#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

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

class QtTickTimer : public QObject, public ITickTimer {
public:
    explicit QtTickTimer(int intervalMs = 500);
    bool start() override;
    void stop() override;
    bool isActive() const override;
    void setHandler(std::function<void()> onTick) override;

private:
    QTimer timer_;
    std::function<void()> onTick_;
};

}  // namespace platform
