#pragma once

#include <functional>

#include "platform/TickTimer.h"

// A tick timer whose ticks the test delivers; it can refuse to start, as a system without
// timers left would.
class FakeTickTimer : public platform::ITickTimer {
public:
    bool start() override {
        ++starts;
        if (failStart) return false;
        active = true;
        return true;
    }
    void stop() override { active = false; }
    bool isActive() const override { return active; }
    void setHandler(std::function<void()> onTick) override { handler = std::move(onTick); }

    void fire() {
        if (active && handler) handler();
    }

    bool active = false;
    bool failStart = false;
    int starts = 0;
    std::function<void()> handler;
};
